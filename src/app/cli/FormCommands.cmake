# The tool window's commands on the command line (hourly, sun), included by CMakeLists.txt.
target_sources(shado_cli PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FormOptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DrawingCommand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HourlyCommand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SunCommand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SkyCommand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PointsCommand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EqualTimeCommand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BoundaryCommand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LinesCommand.cpp)
target_link_libraries(shado_cli PUBLIC shado_command shado_host_automation shado_sky shado_diagrams_points)
# The wall drawing.
target_sources(shado_cli PRIVATE ${CMAKE_CURRENT_LIST_DIR}/WallCommand.cpp)
# The sky maps.
target_sources(shado_cli PRIVATE ${CMAKE_CURRENT_LIST_DIR}/SkyMapCommand.cpp)
# The regulation check.
target_sources(shado_cli PRIVATE ${CMAKE_CURRENT_LIST_DIR}/KiseiCommand.cpp)
# Scripts through the drawing host.
target_sources(shado_cli PRIVATE ${CMAKE_CURRENT_LIST_DIR}/DrawCommand.cpp)
# The sky-factor check of the slope limits.
target_sources(shado_cli PRIVATE ${CMAKE_CURRENT_LIST_DIR}/SkyCheckCommand.cpp)
# The application sheet (PDF).
target_sources(shado_cli PRIVATE ${CMAKE_CURRENT_LIST_DIR}/SheetCommand.cpp)
