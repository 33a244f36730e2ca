# Box2D 2.4.1, compiled from Debian's box2d source package with the game's
# settings (third_party/box2d/b2_user_settings.h) and the game's two world
# operations (third_party/box2d/b2_world_aiming.cpp). The only changes to
# Box2D's files are the one declaration line inserted into b2_world.h and
# the order of two lines in b2Joint::Destroy, both below.
set(_b2_root ${QUARRY_THIRD_PARTY_SRC}/box2d)
set(_b2_world_h ${_b2_root}/include/box2d/b2_world.h)
if(NOT EXISTS ${_b2_world_h} OR NOT EXISTS ${_b2_root}/src/dynamics/b2_world.cpp)
  message(FATAL_ERROR "Box2D sources missing in ${_b2_root}: run scripts/deps.sh")
endif()

# b2World gets its two members declared next to ClearForces. Done at
# configure time and only when missing, so configuring again changes
# nothing; a fresh unpack (scripts/deps.sh touches .fetched) or any edit of
# the header reruns the configure step, which puts the line back.
set(_b2_anchor "\tvoid ClearForces();\n")
set(_b2_line "\tvoid StepForAiming(float dt, int velocityIterations, int positionIterations, b2Body* body); void ClearBodyForces(b2Body* body);\n")
file(READ ${_b2_world_h} _b2_header)
string(FIND "${_b2_header}" "${_b2_line}" _b2_have)
if(_b2_have EQUAL -1)
  string(FIND "${_b2_header}" "StepForAiming" _b2_other)
  string(FIND "${_b2_header}" "${_b2_anchor}" _b2_first)
  string(FIND "${_b2_header}" "${_b2_anchor}" _b2_last REVERSE)
  if(NOT _b2_other EQUAL -1 OR _b2_first EQUAL -1 OR NOT _b2_first EQUAL _b2_last)
    message(FATAL_ERROR "${_b2_world_h} is not the header this build expects; "
      "unpack it again: rm -rf ${_b2_root} && scripts/deps.sh")
  endif()
  string(REPLACE "${_b2_anchor}" "${_b2_anchor}${_b2_line}" _b2_header "${_b2_header}")
  # Written beside the header and renamed over it, so that a build tree
  # configuring at the same moment never reads half a file.
  string(RANDOM LENGTH 8 _b2_tag)
  file(WRITE ${_b2_world_h}.${_b2_tag} "${_b2_header}")
  file(RENAME ${_b2_world_h}.${_b2_tag} ${_b2_world_h})
  message(STATUS "Box2D: declared b2World::StepForAiming and ClearBodyForces in ${_b2_world_h}")
endif()

# b2Joint::Destroy reads the joint's type after running its destructor, which
# is undefined (UBSan stops every test that destroys a joint); the type is
# taken first instead. Same once-only configure-time edit as above.
set(_b2_joint_cpp ${_b2_root}/src/dynamics/b2_joint.cpp)
set(_b2_destroy_old "\tjoint->~b2Joint();\n\tswitch (joint->m_type)\n")
set(_b2_destroy_new "\tb2JointType type = joint->m_type;\n\tjoint->~b2Joint();\n\tswitch (type)\n")
file(READ ${_b2_joint_cpp} _b2_joint_source)
string(FIND "${_b2_joint_source}" "${_b2_destroy_new}" _b2_have)
if(_b2_have EQUAL -1)
  string(FIND "${_b2_joint_source}" "${_b2_destroy_old}" _b2_first)
  string(FIND "${_b2_joint_source}" "${_b2_destroy_old}" _b2_last REVERSE)
  if(_b2_first EQUAL -1 OR NOT _b2_first EQUAL _b2_last)
    message(FATAL_ERROR "${_b2_joint_cpp} is not the source this build expects; "
      "unpack it again: rm -rf ${_b2_root} && scripts/deps.sh")
  endif()
  string(REPLACE "${_b2_destroy_old}" "${_b2_destroy_new}" _b2_joint_source "${_b2_joint_source}")
  string(RANDOM LENGTH 8 _b2_tag)
  file(WRITE ${_b2_joint_cpp}.${_b2_tag} "${_b2_joint_source}")
  file(RENAME ${_b2_joint_cpp}.${_b2_tag} ${_b2_joint_cpp})
  message(STATUS "Box2D: b2Joint::Destroy reads the joint type before the destructor in ${_b2_joint_cpp}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${_b2_world_h} ${_b2_joint_cpp} ${_b2_root}/.fetched)

file(GLOB _b2_files ${_b2_root}/src/*/*.cpp)
add_library(quarry_box2d STATIC ${_b2_files}
  ${CMAKE_CURRENT_SOURCE_DIR}/box2d/b2_world_aiming.cpp)
add_library(quarry::box2d ALIAS quarry_box2d)
# Code includes <box2d/box2d.h>; b2_settings.h finds "b2_user_settings.h"
# through the second directory. Every user of the headers must see the
# same settings, hence PUBLIC.
target_include_directories(quarry_box2d SYSTEM
  PUBLIC ${_b2_root}/include ${CMAKE_CURRENT_SOURCE_DIR}/box2d
  PRIVATE ${_b2_root}/src)
target_compile_definitions(quarry_box2d PUBLIC B2_USER_SETTINGS)
# Our own file gets the project's warnings; Box2D's are compiled as shipped.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/box2d/b2_world_aiming.cpp
  PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra")
