# SPDX-License-Identifier: MIT
# Sourced by the test and benchmark scripts that run a bus of their own.
# write_open_bus_config FILE TYPE LISTEN: the configuration of a bus of type TYPE (system or
# session) listening on LISTEN, which any user of the machine may reach, on which anyone may own
# any name and send anywhere, and which names no service folder, so that nothing real can be
# started on it.
write_open_bus_config() {
    cat >"$1" <<CONF
<busconfig>
  <type>$2</type>
  <listen>$3</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/><allow own="*"/><allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
CONF
}
