# What every library of Kairon shares: the warnings and sanitizers (kairon_warnings, which
# each library links) and the rule by which a library shows its headers (kairon_headers).

add_library(kairon_warnings INTERFACE)
target_compile_options(kairon_warnings INTERFACE -Wall -Wextra -Wpedantic
                       $<$<BOOL:${KAIRON_WERROR}>:-Werror>)
if(KAIRON_SANITIZE)
  target_compile_options(kairon_warnings INTERFACE -fsanitize=address,undefined
                         -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(kairon_warnings INTERFACE -fsanitize=address,undefined)
endif()
if(KAIRON_TSAN)
  target_compile_options(kairon_warnings INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(kairon_warnings INTERFACE -fsanitize=thread)
endif()

# Each library exposes only its own folder of headers: kairon_headers(<target> <folder>) puts
# src/<folder> alone under an include root of its own, so "<folder>/X.h" resolves for the
# target and for what links it, and a layer cannot include a layer it does not link.
function(kairon_headers target folder)
  set(root ${PROJECT_BINARY_DIR}/include/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()
