# The resources of kairon.exe that are made at build time: the manifest for the build's
# processor, the project's version for the version resource, and the icon, packed from the
# same PNG sizes as the Linux icons (packaging/icons, rendered from kairon.svg) with icoutils'
# icotool. Up to 48 pixels the
# sizes are stored as bitmaps, which every Windows draws; the larger ones stay PNG, which
# Windows reads since Vista and which keeps the program small.
function(kairon_windows_resources target rc)
  set(out ${PROJECT_BINARY_DIR}/resources)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(KAIRON_MANIFEST_ARCHITECTURE amd64)
  else()
    set(KAIRON_MANIFEST_ARCHITECTURE x86)
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/src/win32/Kairon.manifest.in ${out}/Kairon.manifest
                 @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/src/win32/KaironVersion.h.in ${out}/KaironVersion.h @ONLY)

  find_program(KAIRON_ICOTOOL icotool REQUIRED)
  set(icons ${PROJECT_SOURCE_DIR}/packaging/icons/hicolor)
  set(bitmaps)
  foreach(size 16 24 32 48)
    list(APPEND bitmaps ${icons}/${size}x${size}/kairon.png)
  endforeach()
  set(pngs)
  foreach(size 64 128 256)
    list(APPEND pngs --raw=${icons}/${size}x${size}/kairon.png)
  endforeach()
  add_custom_command(OUTPUT ${out}/kairon.ico
                     COMMAND ${KAIRON_ICOTOOL} --create --output=${out}/kairon.ico
                             ${bitmaps} ${pngs}
                     DEPENDS ${bitmaps} ${icons}/64x64/kairon.png ${icons}/128x128/kairon.png
                             ${icons}/256x256/kairon.png
                     COMMENT "Packing the icon of ${target}")
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS
                              "${out}/kairon.ico;${out}/Kairon.manifest;${out}/KaironVersion.h")
  target_include_directories(${target} PRIVATE ${out})
endfunction()
