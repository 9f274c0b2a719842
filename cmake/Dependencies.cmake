# Third-party libraries, all from Debian's packages (see scripts/bootstrap).
find_package(Threads REQUIRED)
find_package(Boost 1.81 REQUIRED COMPONENTS json url)
find_package(ICU REQUIRED COMPONENTS uc i18n)
find_package(PkgConfig REQUIRED)

if(VELL_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(VELL_BENCH)
  find_package(benchmark REQUIRED)
endif()
