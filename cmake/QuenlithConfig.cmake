# find_package(Quenlith): the static library Quenlith::quenlith and its
# headers (quenlith/quenlith.h, quenlith/quenlith_c.h). Its route search
# runs on threads.
include(CMakeFindDependencyMacro)
find_dependency(Threads)
include(${CMAKE_CURRENT_LIST_DIR}/QuenlithTargets.cmake)
