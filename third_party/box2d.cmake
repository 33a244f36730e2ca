# Box2D 2.4.1, compiled from Debian's box2d source package with the game's
# settings (third_party/box2d/b2_user_settings.h) and the game's two world
# operations (third_party/box2d/b2_world_aiming.cpp). The game's physics was
# tuned on an earlier Box2D; where 2.4.1 moves a body differently and a
# script would see it, the few lines concerned are edited back below. Each
# edit is listed with its reason; nothing else in Box2D's files changes.
set(_b2_root ${QUARRY_THIRD_PARTY_SRC}/box2d)
set(_b2_world_h ${_b2_root}/include/box2d/b2_world.h)
if(NOT EXISTS ${_b2_world_h} OR NOT EXISTS ${_b2_root}/src/dynamics/b2_world.cpp)
  message(FATAL_ERROR "Box2D sources missing in ${_b2_root}: run scripts/deps.sh")
endif()

# Replaces the single occurrence of OLD in FILE by NEW. Done at configure time
# and only when NEW is not there yet, so configuring again changes nothing; a
# fresh unpack (scripts/deps.sh touches .fetched) or any edit of the file
# reruns the configure step, which puts the edit back. A file in which OLD is
# missing or not unique is not the one this build knows, and stops it.
function(quarry_box2d_edit file old new what)
  file(READ ${file} _text)
  string(FIND "${_text}" "${new}" _have)
  if(NOT _have EQUAL -1)
    return()
  endif()
  string(FIND "${_text}" "${old}" _first)
  string(FIND "${_text}" "${old}" _last REVERSE)
  if(_first EQUAL -1 OR NOT _first EQUAL _last)
    message(FATAL_ERROR "${file} is not the source this build expects; "
      "unpack it again: rm -rf ${_b2_root} && scripts/deps.sh")
  endif()
  string(REPLACE "${old}" "${new}" _text "${_text}")
  # Written beside the file and renamed over it, so that a build tree
  # configuring at the same moment never reads half a file.
  string(RANDOM LENGTH 8 _tag)
  file(WRITE ${file}.${_tag} "${_text}")
  file(RENAME ${file}.${_tag} ${file})
  message(STATUS "Box2D: ${what} in ${file}")
endfunction()

# b2World gets its two members declared next to ClearForces.
set(_b2_anchor "\tvoid ClearForces();\n")
quarry_box2d_edit(${_b2_world_h} "${_b2_anchor}"
  "${_b2_anchor}\tvoid StepForAiming(float dt, int velocityIterations, int positionIterations, b2Body* body); void ClearBodyForces(b2Body* body);\n"
  "declared b2World::StepForAiming and ClearBodyForces")

# b2Joint::Destroy reads the joint's type after running its destructor, which
# is undefined (UBSan stops every test that destroys a joint); the type is
# taken first instead.
set(_b2_joint_cpp ${_b2_root}/src/dynamics/b2_joint.cpp)
quarry_box2d_edit(${_b2_joint_cpp}
  "\tjoint->~b2Joint();\n\tswitch (joint->m_type)\n"
  "\tb2JointType type = joint->m_type;\n\tjoint->~b2Joint();\n\tswitch (type)\n"
  "b2Joint::Destroy reads the joint type before the destructor")

# A dynamic body whose fixtures have no area (line objects) or no density
# weighs 1, centred on its origin, with no rotational inertia, as in the
# Box2D the game was made with. 2.4.1 leaves it at mass 0, and as it applies
# gravity through the mass, such a body would float.
set(_b2_body_cpp ${_b2_root}/src/dynamics/b2_body.cpp)
set(_b2_mass_old "\tif (m_mass > 0.0f)\n\t{\n\t\tm_invMass = 1.0f / m_mass;\n\t\tlocalCenter *= m_invMass;\n\t}\n")
quarry_box2d_edit(${_b2_body_cpp} "${_b2_mass_old}"
  "${_b2_mass_old}\telse\n\t{\n\t\t// Force all dynamic bodies to have a positive mass.\n\t\tm_mass = 1.0f;\n\t\tm_invMass = 1.0f;\n\t}\n"
  "b2Body::ResetMassData gives every dynamic body a positive mass")

# Waking a body that is awake already leaves its sleep time alone, as in the
# Box2D the game was made with. 2.4.1 restarts the time on every call, and it
# calls SetAwake(true) itself from SetLinearVelocity, the joint motor setters
# and more: a script that sets a small velocity every frame would keep the
# body awake for ever.
set(_b2_body_h ${_b2_root}/include/box2d/b2_body.h)
quarry_box2d_edit(${_b2_body_h}
  "\tif (flag)\n\t{\n\t\tm_flags |= e_awakeFlag;\n\t\tm_sleepTime = 0.0f;\n\t}\n"
  "\tif (flag)\n\t{\n\t\tif ((m_flags & e_awakeFlag) == 0)\n\t\t{\n\t\t\tm_flags |= e_awakeFlag;\n\t\t\tm_sleepTime = 0.0f;\n\t\t}\n\t}\n"
  "b2Body::SetAwake(true) keeps an awake body's sleep time")

# Damping takes 1 - c dt of the velocity per step, clamped to [0, 1], as in
# the Box2D the game was made with and as the flight prediction
# (b2World::StepForAiming) does. 2.4.1 divides by 1 + c dt instead: a damping
# of 100, which stops an object leaving a volume within a step, would let it
# glide on for several.
set(_b2_island_cpp ${_b2_root}/src/dynamics/b2_island.cpp)
quarry_box2d_edit(${_b2_island_cpp}
  "\t\t\t// Pade approximation:\n\t\t\t// v2 = v1 * 1 / (1 + c * dt)\n\t\t\tv *= 1.0f / (1.0f + h * b->m_linearDamping);\n\t\t\tw *= 1.0f / (1.0f + h * b->m_angularDamping);\n"
  "\t\t\t// Taylor expansion, clamped:\n\t\t\t// v2 = v1 * (1 - c * dt)\n\t\t\tv *= b2Clamp(1.0f - h * b->m_linearDamping, 0.0f, 1.0f);\n\t\t\tw *= b2Clamp(1.0f - h * b->m_angularDamping, 0.0f, 1.0f);\n"
  "b2Island::Solve damps by 1 - c dt")

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${_b2_world_h} ${_b2_joint_cpp} ${_b2_body_cpp} ${_b2_body_h} ${_b2_island_cpp} ${_b2_root}/.fetched)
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

# The same sources, for benchmarks that build Box2D with other settings.
set_property(GLOBAL PROPERTY QUARRY_BOX2D_SOURCES ${_b2_files})
set_property(GLOBAL PROPERTY QUARRY_BOX2D_ROOT ${_b2_root})
