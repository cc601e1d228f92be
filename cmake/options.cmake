# One interface target carries the language level, warnings and Qt strictness for every target.
add_library(telvix_options INTERFACE)
target_compile_features(telvix_options INTERFACE cxx_std_23)
set_target_properties(telvix_options PROPERTIES INTERFACE_CXX_EXTENSIONS OFF)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(telvix_options INTERFACE -Wall -Wextra -Wpedantic)
if(TELVIX_WARNINGS_AS_ERRORS)
  target_compile_options(telvix_options INTERFACE -Werror)
endif()
target_compile_definitions(telvix_options INTERFACE
  $<$<CONFIG:Debug>:_GLIBCXX_ASSERTIONS>
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CONTEXTLESS_CONNECT QT_NO_KEYWORDS)
target_include_directories(telvix_options INTERFACE ${PROJECT_SOURCE_DIR}/src)

set(TELVIX_SANITIZE "" CACHE STRING "Sanitizers to build with: empty, address or thread")
if(TELVIX_SANITIZE STREQUAL "address")
  target_compile_options(telvix_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(telvix_options INTERFACE -fsanitize=address,undefined)
elseif(TELVIX_SANITIZE STREQUAL "thread")
  target_compile_options(telvix_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(telvix_options INTERFACE -fsanitize=thread)
elseif(NOT TELVIX_SANITIZE STREQUAL "")
  message(FATAL_ERROR "TELVIX_SANITIZE must be empty, address or thread")
endif()
