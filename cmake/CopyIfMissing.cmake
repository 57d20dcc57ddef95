# cmake -DSRC=<file> -DDST=<file> -P CopyIfMissing.cmake
# Default settings files: staged once, never over what the program has written since.
if(NOT EXISTS ${DST})
  file(COPY_FILE ${SRC} ${DST})
endif()
