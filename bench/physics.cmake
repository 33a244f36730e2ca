quarry_bench(bench_physics
  SOURCES ${QUARRY_ROOT}/bench/PhysicsBench.cpp
  DEPS quarry::gamecore)

# The same Box2D sources built a second time, with the stock sleep tolerance
# (bench/stock/b2_user_settings.h, found before the game's), for the raw
# pyramid alone: one program cannot hold both builds.
get_property(_b2_sources GLOBAL PROPERTY QUARRY_BOX2D_SOURCES)
get_property(_b2_root GLOBAL PROPERTY QUARRY_BOX2D_ROOT)
if(_b2_sources)
  add_library(bench_box2d_stock STATIC ${_b2_sources})
  target_include_directories(bench_box2d_stock SYSTEM BEFORE
    PUBLIC ${QUARRY_ROOT}/bench/stock ${_b2_root}/include
    PRIVATE ${_b2_root}/src)
  target_compile_definitions(bench_box2d_stock PUBLIC B2_USER_SETTINGS)
  quarry_bench(bench_physics_stock
    SOURCES ${QUARRY_ROOT}/bench/PhysicsStockBench.cpp
    DEPS bench_box2d_stock)
endif()
