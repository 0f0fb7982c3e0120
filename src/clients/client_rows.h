// Reading a client's row into the client records of this area.
#pragma once

#include "schema/client_tables.h"

// Copies the members every client record shares (identity, agent, address,
// kind and state) from a loaded t_client row into `info`.
template <class Info>
void tqFillClientInfo(const tqorm::tqTClient& client, Info& info) {
    info.id = client.f_client_id.getValue().int64Value;
    info.name = client.f_client_name.getValue().text;
    info.version = client.f_ver.getValue().text;
    info.hostName = client.f_host_name.getValue().text;
    info.mac = client.f_machine_code.getValue().text;
    info.ip = client.f_client_ip.getValue().text;
    info.type = client.f_type.getValue().intValue;
    info.osType = client.f_os_type.getValue().intValue;
    info.status = client.f_status.getValue().intValue;
    info.priority = client.f_priority.getValue().intValue;
    info.agentKinds = client.f_agent_kinds.getValue().intValue;
}
