# Installs the file-manager integrations with the full path of the installed kairon-files
# and kairon in their commands, so that they work whether or not the install's bin folder
# is on the file manager's PATH (an install under ~/.local often is not). Run at install
# time, so that the prefix is the one given to `cmake --install --prefix` or CPack.
# Set by the caller: KAIRON_INTEGRATIONS (source folder), KAIRON_STAGING (a build folder),
# KAIRON_BINDIR and KAIRON_DATADIR (relative to the prefix, or absolute).
foreach(dir BINDIR DATADIR)
  if(IS_ABSOLUTE "${KAIRON_${dir}}")
    set(${dir} "${KAIRON_${dir}}")
  else()
    set(${dir} "${CMAKE_INSTALL_PREFIX}/${KAIRON_${dir}}")
  endif()
endforeach()

# Every host splits its command at blanks and treats quotes its own way; a path with such
# characters cannot be written into all of them alike, so then the bare names are used
# and the bin folder must be on the PATH.
if(BINDIR MATCHES "^[A-Za-z0-9/._+-]+$")
  set(KAIRON_FILES "${BINDIR}/kairon-files")
  set(KAIRON "${BINDIR}/kairon")
else()
  message(WARNING "The bin folder \"${BINDIR}\" holds characters that the file managers' "
                  "commands cannot carry; the integrations name kairon-files and kairon "
                  "without a folder, so it must be on the PATH.")
  set(KAIRON_FILES kairon-files)
  set(KAIRON kairon)
endif()

# The hosts that read a system folder get their entry there, so that the install alone
# makes it appear and its removal takes it away (an install under ~/.local puts them in
# the user's own folders, which the same hosts read). The others' files go under
# share/kairon/, for kairon-entries or the user's own step.
set(system_places
    "dolphin/kairon-setdates.desktop|kio/servicemenus/kairon-setdates.desktop"
    "nemo/kairon.nemo_action|nemo/actions/kairon.nemo_action"
    "file-manager-actions/kairon-setdates.desktop|file-manager/actions/kairon-setdates.desktop"
    "thunar/kairon-sendto.desktop|Thunar/sendto/kairon-setdates.desktop")

file(GLOB_RECURSE integrations RELATIVE "${KAIRON_INTEGRATIONS}" "${KAIRON_INTEGRATIONS}/*")
foreach(relative IN LISTS integrations)
  set(destination "kairon/${relative}")
  foreach(place IN LISTS system_places)
    string(REPLACE "|" ";" place "${place}")
    list(GET place 0 source)
    if(source STREQUAL relative)
      list(GET place 1 destination)
    endif()
  endforeach()
  configure_file("${KAIRON_INTEGRATIONS}/${relative}" "${KAIRON_STAGING}/${destination}"
                 @ONLY NEWLINE_STYLE UNIX)
  get_filename_component(subfolder "${destination}" DIRECTORY)
  file(INSTALL "${KAIRON_STAGING}/${destination}"
       DESTINATION "${DATADIR}/${subfolder}" USE_SOURCE_PERMISSIONS)
endforeach()
