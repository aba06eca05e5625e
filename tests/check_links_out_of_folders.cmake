cmake_minimum_required(VERSION 3.25)
# A scenario folder and a panel.cfg folder from someone else, laid out as an
# attacker would (an unpacked zip keeps its links): a `render` line and a
# background bitmap through a link file or a linked folder leading out are
# refused, naming only what was written, and the file outside stays as it
# was; a link that stays inside is followed. Run by the Linux bench, and by
# the Windows bench under Wine (which sees the links as the system's own).
set(folder ${OUTPUT}/Scenario)
set(outside ${OUTPUT}/Outside)
file(REMOVE_RECURSE ${OUTPUT})
file(MAKE_DIRECTORY ${folder}/Pictures ${outside})
file(WRITE ${outside}/victim.png "the user's own file, not a picture\n")
file(COPY_FILE ${PANEL_BITMAP} ${outside}/secret.bmp)
file(COPY_FILE ${PANEL_BITMAP} ${folder}/Pictures/panel.bmp)
file(CREATE_LINK ${outside}/victim.png ${folder}/link.png SYMBOLIC)
file(CREATE_LINK ${outside} ${folder}/linked SYMBOLIC)
file(CREATE_LINK ${outside}/secret.bmp ${folder}/secret.bmp SYMBOLIC)
file(CREATE_LINK Pictures ${folder}/alias SYMBOLIC)

# NAME|the scenario's render line, or a panel.cfg's file= line|what standard error says ("" when drawn)
set(cases
  "link_file|render RadioAdf link.png|the picture \"link.png\" leads out of the scenario's folder through a link"
  "linked_folder|render stack linked/victim.png|the picture \"linked/victim.png\" leads out of the scenario's folder through a link"
  "new_file_in_linked_folder|render RadioAdf linked/new/adf.png|the picture \"linked/new/adf.png\" leads out of the scenario's folder through a link"
  "link_inside|render RadioAdf alias/adf.png|"
  "bitmap_link|file=secret.bmp|the background bitmap \"secret.bmp\" leads out of the panel.cfg's folder through a link"
  "bitmap_in_linked_folder|file=Linked\\secret.bmp|the background bitmap \"Linked\\secret.bmp\" leads out of the panel.cfg's folder through a link"
  "bitmap_link_inside|file=alias\\panel.bmp|")
foreach(row ${cases})
  string(REPLACE "|" ";" fields "${row}|")
  list(GET fields 0 name)
  list(GET fields 1 line)
  list(GET fields 2 message)
  if(line MATCHES "^render")
    file(WRITE ${folder}/${name}.scn "place RadioAdf\ntick\n${line}\n")
    set(arguments run --module ${MODULE} ${folder}/${name}.scn)
  else()
    file(WRITE ${folder}/${name}.cfg "[Window00]\n${line}\nsize_mm=640\ngauge00=avstack!RadioAdf, 0, 0, 300\n")
    set(arguments render --module ${MODULE} --panel ${folder}/${name}.cfg --output ${OUTPUT}/${name})
  endif()
  execute_process(COMMAND ${RUNNER} ${BENCH} ${arguments} RESULT_VARIABLE result OUTPUT_VARIABLE output
                  ERROR_VARIABLE errors)
  if(message STREQUAL "")
    if(NOT result STREQUAL "0")
      message(FATAL_ERROR "${name}: exits with ${result}, not 0:\n${output}${errors}")
    endif()
  else()
    string(FIND "${errors}" "${message}" found)
    if(NOT result STREQUAL "2" OR found EQUAL -1)
      message(FATAL_ERROR "${name}: exits with ${result}, not 2 saying\n  ${message}\nstandard error:\n${errors}")
    endif()
    if(errors MATCHES "Outside|bytes|pixels|BM")
      message(FATAL_ERROR "${name}: the refusal tells of what lies outside:\n${errors}")
    endif()
  endif()
  file(READ ${outside}/victim.png kept)
  file(GLOB left RELATIVE ${outside} ${outside}/*)
  if(NOT kept STREQUAL "the user's own file, not a picture\n" OR NOT left STREQUAL "secret.bmp;victim.png")
    message(FATAL_ERROR "${name}: the folder outside changed: ${left}")
  endif()
endforeach()
if(NOT EXISTS ${folder}/Pictures/adf.png)
  message(FATAL_ERROR "the render line through a link inside drew no ${folder}/Pictures/adf.png")
endif()
message(STATUS "links out of a scenario's or a panel.cfg's folder are refused, and nothing outside changed")
