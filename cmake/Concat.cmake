# cmake -DOUT=<file> -DDIR=<folder> -P Concat.cmake
# Joins the folder's .sql files, in name order, into one script.
file(GLOB parts ${DIR}/*.sql)
list(SORT parts)
set(text "-- Generated at build time from the project's SQL; do not edit.\n")
foreach(p IN LISTS parts)
  file(READ ${p} body)
  get_filename_component(n ${p} NAME)
  string(APPEND text "\n-- ${n}\n${body}\n")
endforeach()
file(WRITE ${OUT}.tmp "${text}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
