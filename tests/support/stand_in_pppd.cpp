// Stands in for a running pppd in tests: it waits, doing nothing, until a signal ends it.
#include <unistd.h>

int main() {
    for (;;) pause();
}
