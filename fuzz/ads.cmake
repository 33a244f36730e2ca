# The house ad's description from the bundle.
if(TARGET quarry::ads)
  quarry_fuzz_target(fuzz_ads_house_ad
    SOURCES ${QUARRY_ROOT}/fuzz/ads_house_ad.cpp
    DEPS quarry::ads quarry::pf
    CORPUS ${QUARRY_ROOT}/fuzz/corpus/fuzz_ads_house_ad
    TEST_SUPPORT)
endif()
