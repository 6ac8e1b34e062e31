<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="it_IT">
<context>
    <name>CommandLine</name>
    <message>
        <source>Mostra questo aiuto ed esce.</source>
        <translation>Shows this help and exits.</translation>
    </message>
    <message>
        <source>Mostra la versione ed esce.</source>
        <translation>Shows the version and exits.</translation>
    </message>
    <message>
        <source>Si avvia nascosto dietro l&apos;icona nell&apos;area di notifica, per l&apos;avvio automatico; senza area di notifica la finestra si apre come sempre.</source>
        <translation>Starts hidden behind the icon in the notification area, for the start at login; without a notification area the window opens as always.</translation>
    </message>
    <message>
        <source>Stampa gli ultimi N eventi del registro (100 se N manca) ed esce.</source>
        <translation>Prints the last N events of the record (100 when N is left out) and exits.</translation>
    </message>
    <message>
        <source>Uso: %1 [opzioni]
Interrompe ogni connessione di Accesso Remoto non autorizzata.

Opzioni:
</source>
        <translation>Usage: %1 [options]
Hangs up every Remote Access connection that is not authorized.

Options:
</translation>
    </message>
    <message>
        <source>%1: %2
Per l&apos;elenco delle opzioni: %1 --help
</source>
        <translation>%1: %2
For the list of options: %1 --help
</translation>
    </message>
    <message>
        <source>opzione sconosciuta: %1%2</source>
        <translation>unknown option: %1%2</translation>
    </message>
    <message>
        <source>l&apos;opzione %1 non accetta valori</source>
        <translation>the option %1 takes no value</translation>
    </message>
    <message>
        <source>riga di comando non valida</source>
        <translation>invalid command line</translation>
    </message>
    <message>
        <source>argomento inatteso: %1</source>
        <translation>unexpected argument: %1</translation>
    </message>
    <message>
        <source>numero di eventi non valido: %1 (da 1 in su)</source>
        <translation>invalid number of events: %1 (1 or more)</translation>
    </message>
</context>
<context>
    <name>GuardNotices</name>
    <message>
        <source>Non autorizzata: </source>
        <translation>Not authorized: </translation>
    </message>
    <message>
        <source>Non autorizzate: </source>
        <translation>Not authorized: </translation>
    </message>
    <message>
        <source>Impossibile interrompere «%1»: %2</source>
        <translation>Cannot hang up “%1”: %2</translation>
    </message>
    <message>
        <source>Connessione interrotta: </source>
        <translation>Connection hung up: </translation>
    </message>
    <message>
        <source>Connessioni interrotte: </source>
        <translation>Connections hung up: </translation>
    </message>
    <message>
        <source>
In ritardo: l&apos;orario è passato senza controllo.</source>
        <translation>
Late: the time went by without a check.</translation>
    </message>
    <message>
        <source>Chiusura programmata delle connessioni</source>
        <translation>Scheduled hang-up of the connections</translation>
    </message>
    <message>
        <source>Interruzione di tutte le connessioni</source>
        <translation>Hang-up of every connection</translation>
    </message>
    <message>
        <source>
Interrotta con essa: </source>
        <translation>
Hung up with it: </translation>
    </message>
    <message>
        <source>
Interrotte con essa: </source>
        <translation>
Hung up with it: </translation>
    </message>
    <message>
        <source>Dialsentry non può verificare le connessioni attive: %1.</source>
        <translation>Dialsentry cannot check the active connections: %1.</translation>
    </message>
    <message>
        <source>Spegnimento computer alle %1</source>
        <translation>Computer power-off at %1</translation>
    </message>
    <message>
        <source>Il computer si spegnerà tra un minuto: salvare il lavoro aperto.</source>
        <translation>The computer will power off in one minute: save your open work.</translation>
    </message>
    <message>
        <source>Spegnimento computer alle %1 non eseguito</source>
        <translation>Computer power-off at %1 not done</translation>
    </message>
    <message>
        <source>L&apos;orario è passato mentre il computer era sospeso o l&apos;orologio è stato spostato: lo spegnimento non viene eseguito in ritardo.</source>
        <translation>The time went by while the computer was suspended or the clock was moved: the power-off is not done late.</translation>
    </message>
    <message>
        <source>Il sistema ha rifiutato lo spegnimento: %1</source>
        <translation>The system refused the power-off: %1</translation>
    </message>
    <message>
        <source>«%1» modificata dopo l&apos;avvio</source>
        <translation>“%1” changed after the start</translation>
    </message>
    <message>
        <source>«%1» modificata dopo la lettura dell&apos;elenco</source>
        <translation>“%1” changed after the list was read</translation>
    </message>
    <message>
        <source>«%1» modificata dopo l&apos;avvio: numero %2 → %3</source>
        <translation>“%1” changed after the start: number %2 → %3</translation>
    </message>
    <message>
        <source>«%1» modificata dopo l&apos;avvio: %2 → %3</source>
        <translation>“%1” changed after the start: %2 → %3</translation>
    </message>
    <message>
        <source>«%1» modificata dopo la lettura dell&apos;elenco: numero %2 → %3</source>
        <translation>“%1” changed after the list was read: number %2 → %3</translation>
    </message>
    <message>
        <source>«%1» modificata dopo la lettura dell&apos;elenco: %2 → %3</source>
        <translation>“%1” changed after the list was read: %2 → %3</translation>
    </message>
    <message>
        <source>Ora compone %1 invece di %2: sarà rifiutata fino al prossimo avvio.</source>
        <translation>It now dials %1 instead of %2: it will be refused until the next start.</translation>
    </message>
    <message>
        <source>Ora compone %1 invece di %2: sarà rifiutata finché l&apos;amministratore non ricarica l&apos;elenco.</source>
        <translation>It now dials %1 instead of %2: it will be refused until the administrator reloads the list.</translation>
    </message>
    <message>
        <source>Compone o esegue altro: sarà rifiutata fino al prossimo avvio.</source>
        <translation>It dials or runs something else: it will be refused until the next start.</translation>
    </message>
    <message>
        <source>Compone o esegue altro: sarà rifiutata finché l&apos;amministratore non ricarica l&apos;elenco.</source>
        <translation>It dials or runs something else: it will be refused until the administrator reloads the list.</translation>
    </message>
    <message>
        <source>Connessione autorizzata modificata: «%1»</source>
        <translation>Authorized connection changed: “%1”</translation>
    </message>
    <message>
        <source>Autorizza «%1»</source>
        <translation>Authorize “%1”</translation>
    </message>
    <message>
        <source>Connessione autorizzata</source>
        <translation>Connection authorized</translation>
    </message>
    <message>
        <source>«%1» è nell&apos;elenco: la sua prossima connessione è autorizzata.</source>
        <translation>“%1” is on the list: its next connection is authorized.</translation>
    </message>
    <message>
        <source>Autorizzazione non riuscita</source>
        <translation>Authorization failed</translation>
    </message>
    <message>
        <source>Impossibile autorizzare «%1»: %2</source>
        <translation>Cannot authorize “%1”: %2</translation>
    </message>
    <message>
        <source>«%1» modificata dopo l&apos;istantanea</source>
        <translation>“%1” changed after the snapshot</translation>
    </message>
    <message>
        <source>«%1» modificata dopo l&apos;istantanea: numero %2 → %3</source>
        <translation>“%1” changed after the snapshot: number %2 → %3</translation>
    </message>
    <message>
        <source>«%1» modificata dopo l&apos;istantanea: %2 → %3</source>
        <translation>“%1” changed after the snapshot: %2 → %3</translation>
    </message>
    <message>
        <source>Ora compone %1 invece di %2: sarà rifiutata finché l&apos;amministratore non riprende l&apos;istantanea.</source>
        <translation>It now dials %1 instead of %2: it will be refused until the administrator takes the snapshot again.</translation>
    </message>
    <message>
        <source>Compone o esegue altro: sarà rifiutata finché l&apos;amministratore non riprende l&apos;istantanea.</source>
        <translation>It dials or runs something else: it will be refused until the administrator takes the snapshot again.</translation>
    </message>
</context>
<context>
    <name>RemoteAccess</name>
    <message>
        <source>%1 e %2</source>
        <translation>%1 and %2</translation>
    </message>
    <message>
        <source>connessioni in %1</source>
        <translation>connections in %1</translation>
    </message>
    <message>
        <source>%1 non contiene connessioni</source>
        <translation>%1 holds no connection</translation>
    </message>
    <message>
        <source>NetworkManager non è attivo sul bus di sistema</source>
        <translation>NetworkManager is not running on the system bus</translation>
    </message>
</context>
<context>
    <name>ctl</name>
    <message>
        <source>argomento in più: «%1»</source>
        <translation>extra argument: “%1”</translation>
    </message>
    <message>
        <source>numero di eventi non valido: «%1» (un intero da 1)</source>
        <translation>invalid number of events: “%1” (a whole number from 1)</translation>
    </message>
    <message>
        <source>schedule vuole hang-up o power-off, poi HH:MM oppure off</source>
        <translation>schedule takes hang-up or power-off, then HH:MM or off</translation>
    </message>
    <message>
        <source>orario non valido: «%1» (HH:MM oppure off)</source>
        <translation>invalid time: “%1” (HH:MM or off)</translation>
    </message>
    <message>
        <source>manca il comando</source>
        <translation>no command given</translation>
    </message>
    <message>
        <source>comando sconosciuto: «%1»</source>
        <translation>unknown command: “%1”</translation>
    </message>
    <message>
        <source>--json vale solo per status, list e history</source>
        <translation>--json goes only with status, list and history</translation>
    </message>
    <message>
        <source>nessuna</source>
        <translation>none</translation>
    </message>
    <message>
        <source>nessuna connessione attiva</source>
        <translation>no active connection</translation>
    </message>
    <message>
        <source>connessione attiva: «%1»</source>
        <translation>connection active: “%1”</translation>
    </message>
    <message>
        <source>connessione interrotta</source>
        <translation>connection hung up</translation>
    </message>
    <message>
        <source>connessione non interrotta: %1</source>
        <translation>connection not hung up: %1</translation>
    </message>
    <message>
        <source>connessioni non verificabili: %1</source>
        <translation>connections cannot be checked: %1</translation>
    </message>
    <message>
        <source>elenco dell&apos;amministratore %1</source>
        <translation>administrator&apos;s list %1</translation>
    </message>
    <message>
        <source>istantanea del servizio %1</source>
        <translation>service&apos;s snapshot %1</translation>
    </message>
    <message>
        <source>non esiste</source>
        <translation>missing</translation>
    </message>
    <message>
        <source>non leggibile</source>
        <translation>unreadable</translation>
    </message>
    <message>
        <source>modificabile da altri</source>
        <translation>others may change it</translation>
    </message>
    <message>
        <source>%1 (inutilizzabile: %2; nessuna connessione è autorizzata)</source>
        <translation>%1 (unusable: %2; no connection is authorized)</translation>
    </message>
    <message>
        <source>%1, interrotte %2</source>
        <translation>%1, hung up %2</translation>
    </message>
    <message>
        <source>%1, non autorizzate %2, interrotte %3</source>
        <translation>%1, not authorized %2, hung up %3</translation>
    </message>
    <message>
        <source>alle %1</source>
        <translation>at %1</translation>
    </message>
    <message>
        <source>spento</source>
        <translation>off</translation>
    </message>
    <message>
        <source>Accesso Remoto</source>
        <translation>Remote Access</translation>
    </message>
    <message>
        <source>Stato</source>
        <translation>State</translation>
    </message>
    <message>
        <source>Elenco</source>
        <translation>List</translation>
    </message>
    <message>
        <source>Connessioni attive</source>
        <translation>Active connections</translation>
    </message>
    <message>
        <source>Ultima interruzione</source>
        <translation>Last hang-up</translation>
    </message>
    <message>
        <source>Chiusura programmata</source>
        <translation>Scheduled hang-up</translation>
    </message>
    <message>
        <source>Spegnimento programmato</source>
        <translation>Scheduled power-off</translation>
    </message>
    <message>
        <source>Nessuna connessione autorizzata.
</source>
        <translation>No authorized connection.
</translation>
    </message>
    <message>
        <source>compone %1</source>
        <translation>dials %1</translation>
    </message>
    <message>
        <source>dialsentryctl: errore di scrittura: %1
</source>
        <translation>dialsentryctl: write error: %1
</translation>
    </message>
    <message>
        <source>Chiusura programmata alle %1.
</source>
        <translation>Scheduled hang-up at %1.
</translation>
    </message>
    <message>
        <source>Spegnimento programmato alle %1.
</source>
        <translation>Scheduled power-off at %1.
</translation>
    </message>
    <message>
        <source>Chiusura programmata spenta.
</source>
        <translation>Scheduled hang-up off.
</translation>
    </message>
    <message>
        <source>Spegnimento programmato spento.
</source>
        <translation>Scheduled power-off off.
</translation>
    </message>
    <message>
        <source>Interrotte: %1.
</source>
        <translation>Hung up: %1.
</translation>
    </message>
    <message>
        <source>Impostazioni rilette.
</source>
        <translation>Settings read again.
</translation>
    </message>
    <message>
        <source>Nuova istantanea. Aggiunte: %1. Tolte: %2.
</source>
        <translation>New snapshot. Added: %1. Removed: %2.
</translation>
    </message>
    <message>
        <source>bus di sistema non raggiungibile: %1</source>
        <translation>the system bus cannot be reached: %1</translation>
    </message>
    <message>
        <source>allow vuole il nome di una voce</source>
        <translation>allow takes the name of an entry</translation>
    </message>
    <message>
        <source>Uso: dialsentryctl [--json] COMANDO
Comanda dialsentryd, la guardia delle connessioni di tutto il computer.

  status                        lo stato del servizio
  list                          le connessioni autorizzate, e cosa compone ciascuna
  history [N]                   gli ultimi N eventi del registro (100 senza N)
  hang-up                       interrompe ogni connessione attiva
  schedule hang-up HH:MM|off    la chiusura programmata delle connessioni
  schedule power-off HH:MM|off  lo spegnimento programmato
  reload                        rilegge le impostazioni, come SIGHUP
  snapshot                      prende di nuovo l&apos;istantanea della rubrica
  allow NOME                    autorizza la voce NOME dalla sua prossima connessione
  --json                        status, list e history in JSON

Stato di uscita: 0 fatto, 1 rifiutato o non riuscito, 2 errore di utilizzo,
3 servizio non attivo. Vedere dialsentryctl(1).
</source>
        <translation>Usage: dialsentryctl [--json] COMMAND
Commands dialsentryd, the guard of the whole computer&apos;s connections.

  status                        the service&apos;s state
  list                          the authorized connections, and what each dials
  history [N]                   the last N events of the record (100 without N)
  hang-up                       hangs up every active connection
  schedule hang-up HH:MM|off    the scheduled hang-up of the connections
  schedule power-off HH:MM|off  the scheduled power-off
  reload                        reads the settings again, as SIGHUP does
  snapshot                      takes the snapshot of the phonebook again
  allow NAME                    authorizes the entry NAME from its next connection on
  --json                        status, list and history as JSON

Exit status: 0 done, 1 refused or failed, 2 usage error,
3 service not running. See dialsentryctl(1).
</translation>
    </message>
    <message>
        <source>«%1» è nell&apos;elenco: la sua prossima connessione è autorizzata.
</source>
        <translation>“%1” is on the list: its next connection is authorized.
</translation>
    </message>
    <message>
        <source>a ogni cambiamento segnalato</source>
        <translation>on every change reported</translation>
    </message>
    <message>
        <source>ogni secondo</source>
        <translation>every second</translation>
    </message>
    <message>
        <source>sconosciuti (%1)</source>
        <translation>unknown (%1)</translation>
    </message>
    <message>
        <source>Controlli</source>
        <translation>Checks</translation>
    </message>
</context>
<context>
    <name>desktop</name>
    <message>
        <source>%1 non impostata</source>
        <translation>%1 not set</translation>
    </message>
    <message>
        <source>dialsentry: impossibile avviare Dialsentry: nessuno schermo raggiungibile (%1)
</source>
        <translation>dialsentry: cannot start Dialsentry: no display can be reached (%1)
</translation>
    </message>
    <message>
        <source>impossibile aprire %1: percorso troppo lungo</source>
        <translation>cannot open %1: path too long</translation>
    </message>
    <message>
        <source>impossibile aprire %1: %2</source>
        <translation>cannot open %1: %2</translation>
    </message>
    <message>
        <source>XDG_RUNTIME_DIR non è impostata</source>
        <translation>XDG_RUNTIME_DIR is not set</translation>
    </message>
    <message>
        <source>XDG_RUNTIME_DIR non è un percorso assoluto: %1</source>
        <translation>XDG_RUNTIME_DIR is not an absolute path: %1</translation>
    </message>
    <message>
        <source>la cartella di esecuzione %1 non esiste</source>
        <translation>the runtime folder %1 does not exist</translation>
    </message>
    <message>
        <source>%1 non è una cartella</source>
        <translation>%1 is not a folder</translation>
    </message>
    <message>
        <source>la cartella di esecuzione %1 non appartiene all&apos;utente</source>
        <translation>the runtime folder %1 does not belong to the user</translation>
    </message>
    <message>
        <source>la cartella di esecuzione %1 è aperta ad altri utenti (permessi %2 invece di 0700)</source>
        <translation>the runtime folder %1 is open to other users (permissions %2 instead of 0700)</translation>
    </message>
    <message>
        <source>il bus di sessione non accetta connessioni</source>
        <translation>the session bus accepts no connection</translation>
    </message>
    <message>
        <source>il bus di sessione non risponde</source>
        <translation>the session bus does not answer</translation>
    </message>
    <message>
        <source>l&apos;area di notifica del bus di sessione (%1) non risponde</source>
        <translation>the session bus&apos;s notification service (%1) does not answer</translation>
    </message>
    <message>
        <source>impossibile creare %1</source>
        <translation>cannot create %1</translation>
    </message>
    <message>
        <source>nessuna risposta su %1</source>
        <translation>no answer on %1</translation>
    </message>
    <message>
        <source>richiesta non consegnata su %1</source>
        <translation>request not delivered on %1</translation>
    </message>
    <message>
        <source>risposta inattesa su %1</source>
        <translation>unexpected answer on %1</translation>
    </message>
</context>
<context>
    <name>frmMain</name>
    <message>
        <source>Ora nella forma HH:MM</source>
        <translation>Time as HH:MM</translation>
    </message>
    <message>
        <source>Esci</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Riduci a icona</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>Principale</source>
        <translation>Main</translation>
    </message>
    <message>
        <source>Informazioni</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Connessioni autorizzate</source>
        <translation>Authorized connections</translation>
    </message>
    <message>
        <source>chiusura connessione alle ore</source>
        <translation>hang up connection at</translation>
    </message>
    <message>
        <source>Ora della chiusura connessione</source>
        <translation>Time of the connection hang-up</translation>
    </message>
    <message>
        <source>spegnimento computer alle</source>
        <translation>power off computer at</translation>
    </message>
    <message>
        <source>Ora dello spegnimento computer</source>
        <translation>Time of the computer power-off</translation>
    </message>
    <message>
        <source>Impossibile verificare le connessioni attive: %1</source>
        <translation>Cannot check the active connections: %1</translation>
    </message>
    <message>
        <source>Non sono presenti connessioni di Accesso Remoto.</source>
        <translation>There are no Remote Access connections.</translation>
    </message>
    <message>
        <source>Ultima interruzione: %1 alle %2</source>
        <translation>Last hang-up: %1 at %2</translation>
    </message>
    <message>
        <source>Interruzione non riuscita: %1 alle %2</source>
        <translation>Hang-up failed: %1 at %2</translation>
    </message>
    <message>
        <source>ATTENZIONE: Quorvel non si assume alcuna responsabilità per danni materiali o morali a cose o persone arrecati a se stessi o a terzi per utilizzo improprio del presente software da parte dell&apos;utente.</source>
        <translation>WARNING: Quorvel takes no responsibility for any material or moral damage to things or people, caused to oneself or to others by an improper use of this software by the user.</translation>
    </message>
    <message>
        <source>Scrivi a </source>
        <translation>Write to </translation>
    </message>
    <message>
        <source>Sito web di Quorvel</source>
        <translation>Quorvel&apos;s web site</translation>
    </message>
    <message>
        <source>Versione 2.0 per Linux, distribuzione gratuita</source>
        <translation>Version 2.0 for Linux, free distribution</translation>
    </message>
    <message>
        <source>Servizio di sistema: Accesso Remoto con %1</source>
        <translation>System service: Remote Access with %1</translation>
    </message>
    <message>
        <source>Sorveglia il servizio dialsentryd, per tutto il computer; questa finestra ne mostra lo stato.</source>
        <translation>The dialsentryd service guards the whole computer; this window shows its state.</translation>
    </message>
    <message>
        <source>Accesso Remoto: nessuno trovato</source>
        <translation>Remote Access: none found</translation>
    </message>
    <message>
        <source>Accesso Remoto: %1</source>
        <translation>Remote Access: %1</translation>
    </message>
    <message>
        <source>Elenco: %1</source>
        <translation>List: %1</translation>
    </message>
    <message>
        <source>Elenco del servizio: %1</source>
        <translation>Service&apos;s list: %1</translation>
    </message>
    <message>
        <source>Elenco delle connessioni autorizzate: %1</source>
        <translation>List of the authorized connections: %1</translation>
    </message>
    <message>
        <source>Compone: %1</source>
        <translation>Dials: %1</translation>
    </message>
    <message>
        <source>Nulla da controllare: %1.</source>
        <translation>Nothing to guard: %1.</translation>
    </message>
    <message>
        <source>Accesso Remoto: %1, %2</source>
        <translation>Remote Access: %1, %2</translation>
    </message>
</context>
<context>
    <name>guard</name>
    <message>
        <source>scrittura incompleta, disco pieno</source>
        <translation>incomplete write, disk full</translation>
    </message>
    <message>
        <source>rifiutato dal sistema</source>
        <translation>refused by the system</translation>
    </message>
    <message>
        <source>privilegio di spegnimento non attivo</source>
        <translation>power-off privilege not held</translation>
    </message>
    <message>
        <source>servizio di spegnimento non disponibile</source>
        <translation>power-off service not available</translation>
    </message>
    <message>
        <source>errore %1</source>
        <translation>error %1</translation>
    </message>
    <message>
        <source>accesso negato</source>
        <translation>access denied</translation>
    </message>
    <message>
        <source>servizio non disponibile</source>
        <translation>service not available</translation>
    </message>
    <message>
        <source>ancora attiva dopo la richiesta di interruzione</source>
        <translation>still active after the hang-up request</translation>
    </message>
    <message>
        <source>i processi degli altri utenti sono nascosti (hidepid)</source>
        <translation>other users&apos; processes are hidden (hidepid)</translation>
    </message>
    <message>
        <source>impossibile leggere l&apos;elenco dei processi</source>
        <translation>cannot read the list of processes</translation>
    </message>
    <message>
        <source>un collegamento ppp attivo non appartiene a nessun pppd visibile</source>
        <translation>an active ppp link belongs to no visible pppd</translation>
    </message>
    <message>
        <source>Nessuna connessione attiva</source>
        <translation>No active connection</translation>
    </message>
    <message>
        <source>Connessione attiva: </source>
        <translation>Active connection: </translation>
    </message>
    <message>
        <source>CONNESSIONE INTERROTTA!</source>
        <translation>CONNECTION HUNG UP!</translation>
    </message>
    <message>
        <source>CONNESSIONE NON INTERROTTA!</source>
        <translation>CONNECTION NOT HUNG UP!</translation>
    </message>
    <message>
        <source>CONNESSIONI NON VERIFICABILI!</source>
        <translation>CONNECTIONS CANNOT BE CHECKED!</translation>
    </message>
    <message>
        <source>Impossibile salvare le connessioni autorizzate in %1: %2</source>
        <translation>Cannot save the authorized connections in %1: %2</translation>
    </message>
    <message>
        <source>impossibile creare la cartella</source>
        <translation>cannot create the folder</translation>
    </message>
    <message>
        <source>l&apos;elenco è dell&apos;amministratore, in %1</source>
        <translation>the list is the administrator&apos;s, in %1</translation>
    </message>
    <message>
        <source>il nome non può essere una riga dell&apos;elenco</source>
        <translation>the name cannot be a line of the list</translation>
    </message>
    <message>
        <source>SERVIZIO DIALSENTRY NON ATTIVO!</source>
        <translation>DIALSENTRY SERVICE NOT RUNNING!</translation>
    </message>
    <message>
        <source>Il servizio dialsentryd non risponde: le connessioni non sono sorvegliate finché non riparte.</source>
        <translation>The dialsentryd service does not answer: the connections are not guarded until it runs again.</translation>
    </message>
</context>
<context>
    <name>history</name>
    <message>
        <source>Termine (pulsante di uscita)</source>
        <translation>End (exit button)</translation>
    </message>
    <message>
        <source>Termine (finestra chiusa)</source>
        <translation>End (window closed)</translation>
    </message>
    <message>
        <source>Termine (segnale %1)</source>
        <translation>End (signal %1)</translation>
    </message>
    <message>
        <source>Termine</source>
        <translation>End</translation>
    </message>
    <message>
        <source>Spegnimento alle %1 rifiutato</source>
        <translation>Power-off at %1 refused</translation>
    </message>
    <message>
        <source>Spegnimento alle %1 non eseguito</source>
        <translation>Power-off at %1 not done</translation>
    </message>
    <message>
        <source>Spegnimento alle %1</source>
        <translation>Power-off at %1</translation>
    </message>
    <message>
        <source>Avvio come finestra del servizio</source>
        <translation>Start as the service&apos;s window</translation>
    </message>
    <message>
        <source>Avvio</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Avvio (%1)</source>
        <translation>Start (%1)</translation>
    </message>
    <message>
        <source>Connessione interrotta</source>
        <translation>Connection hung up</translation>
    </message>
    <message>
        <source>Chiusura programmata</source>
        <translation>Scheduled hang-up</translation>
    </message>
    <message>
        <source>Interruzione richiesta</source>
        <translation>Hang-up requested</translation>
    </message>
    <message>
        <source>Interruzione non riuscita</source>
        <translation>Hang-up failed</translation>
    </message>
    <message>
        <source>Interruzione ancora non riuscita</source>
        <translation>Hang-up still failing</translation>
    </message>
    <message>
        <source>Fine dei tentativi non riusciti</source>
        <translation>Failed attempts over</translation>
    </message>
    <message>
        <source>Connessioni non verificabili</source>
        <translation>Connections cannot be checked</translation>
    </message>
    <message>
        <source>Connessioni ancora non verificabili</source>
        <translation>Connections still cannot be checked</translation>
    </message>
    <message>
        <source>Connessioni di nuovo verificabili</source>
        <translation>Connections can be checked again</translation>
    </message>
    <message>
        <source>Elenco dell&apos;amministratore letto</source>
        <translation>Administrator&apos;s list read</translation>
    </message>
    <message>
        <source>Elenco non salvato</source>
        <translation>List not saved</translation>
    </message>
    <message>
        <source>Orari non conservati</source>
        <translation>Times not kept</translation>
    </message>
    <message>
        <source>Avvio non eseguito</source>
        <translation>Start not done</translation>
    </message>
    <message>
        <source>Evento</source>
        <translation>Event</translation>
    </message>
    <message>
        <source> (servizio)</source>
        <translation> (service)</translation>
    </message>
    <message>
        <source>Data e ora</source>
        <translation>Date and time</translation>
    </message>
    <message>
        <source>Connessioni</source>
        <translation>Connections</translation>
    </message>
    <message>
        <source>Motivo</source>
        <translation>Reason</translation>
    </message>
    <message>
        <source>dialsentry: %1
</source>
        <translation>dialsentry: %1
</translation>
    </message>
    <message>
        <source>Nessun evento di Dialsentry nel registro.
</source>
        <translation>No Dialsentry event in the record.
</translation>
    </message>
    <message>
        <source>Nessun evento di Dialsentry nel registro.</source>
        <translation>No Dialsentry event in the record.</translation>
    </message>
    <message>
        <source>L&apos;unico evento nel registro.</source>
        <translation>The only event in the record.</translation>
    </message>
    <message>
        <source>Gli ultimi %1 eventi del registro, dal più recente.</source>
        <translation>The last %1 events of the record, newest first.</translation>
    </message>
    <message>
        <source>Cronologia - Dialsentry</source>
        <translation>History - Dialsentry</translation>
    </message>
    <message>
        <source>Eventi</source>
        <translation>Events</translation>
    </message>
    <message>
        <source>Aggiorna</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Chiudi</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>accesso negato</source>
        <translation>access denied</translation>
    </message>
    <message>
        <source>file inesistente</source>
        <translation>no such file</translation>
    </message>
    <message>
        <source>non è un file del journal valido</source>
        <translation>not a valid journal file</translation>
    </message>
    <message>
        <source>Nessun registro degli eventi.</source>
        <translation>No record of events.</translation>
    </message>
    <message>
        <source>Impossibile leggere il registro degli eventi: %1</source>
        <translation>Cannot read the record of events: %1</translation>
    </message>
    <message>
        <source>Nessun registro degli eventi: né /var/log/journal né /run/log/journal contengono un journal che questo utente possa leggere.</source>
        <translation>No record of events: neither /var/log/journal nor /run/log/journal holds a journal this user may read.</translation>
    </message>
    <message>
        <source>Impossibile leggere il registro degli eventi.</source>
        <translation>Cannot read the record of events.</translation>
    </message>
    <message>
        <source>Voce modificata</source>
        <translation>Entry changed</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>dialsentry: errore di scrittura sullo standard output: %1
</source>
        <translation>dialsentry: write error on the standard output: %1
</translation>
    </message>
    <message>
        <source>dialsentry: Dialsentry è già in esecuzione: questo avvio nascosto termina senza cambiare nulla
</source>
        <translation>dialsentry: Dialsentry is already running: this hidden start ends and changes nothing
</translation>
    </message>
    <message>
        <source>dialsentry: Dialsentry è già in esecuzione ma non risponde: %1
</source>
        <translation>dialsentry: Dialsentry is already running but does not answer: %1
</translation>
    </message>
    <message>
        <source>dialsentry: %1: Dialsentry non lo usa in questa esecuzione e non invia notifiche sul desktop
</source>
        <translation>dialsentry: %1: Dialsentry does not use it in this run and sends no desktop notification
</translation>
    </message>
    <message>
        <source>dialsentry: impossibile verificare se Dialsentry è già in esecuzione: %1
</source>
        <translation>dialsentry: cannot check whether Dialsentry is already running: %1
</translation>
    </message>
    <message>
        <source>dialsentry: un secondo avvio non potrà mostrare questa finestra: %1
</source>
        <translation>dialsentry: a second start will not be able to show this window: %1
</translation>
    </message>
</context>
<context>
    <name>platform::linux_backend::NotificationIcons</name>
    <message>
        <source>Mostra</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>Cronologia</source>
        <translation>History</translation>
    </message>
    <message>
        <source>Esci</source>
        <translation>Exit</translation>
    </message>
</context>
<context>
    <name>schedule</name>
    <message>
        <source>Formato ora non corretto!<byte value="xd"/>
Utilizzare il formato HH:MM.</source>
        <translation>Wrong time format!<byte value="xd"/>
Use the HH:MM format.</translation>
    </message>
</context>
<context>
    <name>view::ServiceErrorText</name>
    <message>
        <source>operazione non autorizzata</source>
        <translation>operation not authorized</translation>
    </message>
    <message>
        <source>polkit non risponde, l&apos;autorizzazione non può essere chiesta</source>
        <translation>polkit does not answer, so no authorization can be asked for</translation>
    </message>
    <message>
        <source>orario non valido (usare HH:MM)</source>
        <translation>invalid time (use HH:MM)</translation>
    </message>
    <message>
        <source>la rubrica non ha voci: resta l&apos;istantanea precedente</source>
        <translation>the phonebook has no entries: the earlier snapshot stays</translation>
    </message>
    <message>
        <source>istantanea non salvata: resta quella precedente</source>
        <translation>snapshot not saved: the earlier one stays</translation>
    </message>
    <message>
        <source>è in vigore l&apos;elenco dell&apos;amministratore: l&apos;istantanea non si usa</source>
        <translation>the administrator&apos;s list is in force: the snapshot is not used</translation>
    </message>
    <message>
        <source>il bus di sistema nega la chiamata</source>
        <translation>the system bus refuses the call</translation>
    </message>
    <message>
        <source>il servizio non ha risposto</source>
        <translation>the service did not answer</translation>
    </message>
    <message>
        <source>il servizio dialsentryd non è attivo</source>
        <translation>the dialsentryd service is not running</translation>
    </message>
    <message>
        <source>il servizio dialsentryd in esecuzione non offre questa operazione</source>
        <translation>the running dialsentryd service does not offer this operation</translation>
    </message>
    <message>
        <source>l&apos;elenco del servizio è dell&apos;amministratore, che solo lo cambia</source>
        <translation>the service&apos;s list is the administrator&apos;s, and only the administrator changes it</translation>
    </message>
    <message>
        <source>il servizio non lo consente senza l&apos;autenticazione richiesta</source>
        <translation>the service does not allow it without the authentication it asks for</translation>
    </message>
    <message>
        <source>il nome non può essere una riga dell&apos;elenco</source>
        <translation>the name cannot be a line of the list</translation>
    </message>
</context>
<context>
    <name>view::ServiceGuard</name>
    <message>
        <source>Orari non cambiati: %1</source>
        <translation>Times not changed: %1</translation>
    </message>
</context>
</TS>
