# Keeping the local store in step with the server, reachability, the internet-status watch
# and the selected table.
list(APPEND CORVANTA_SHELL_FILES
    services/internet_service.h services/internet_service.cpp
    services/network_connectivity_service.h services/network_connectivity_service.cpp
    services/sync_service.h services/sync_service.cpp
    services/table_info_service.h services/table_info_service.cpp
)
