# The branch details screen: the branch from the route's argument, the kiosk's position and the
# map's markers, route and camera.
list(APPEND CORVANTA_SHELL_FILES
    views/branch/branch_details_controller.h views/branch/branch_details_controller.cpp
    views/branch/branch_details_state.h views/branch/branch_details_state.cpp
    views/branch/branch_map.h views/branch/branch_map.cpp
    views/branch/geolocation.h views/branch/geolocation.cpp
    views/branch/BranchDetailsScreen.qml
)
list(APPEND CORVANTA_QML_HEADER_DIRS views/branch)
