# cmake -DFROM=<folder> -DTO=<folder> -P OvxCopyTree.cmake
# Copies what the folder FROM holds into TO when FROM exists; files that have
# not changed since the last copy are left alone.
if(IS_DIRECTORY "${FROM}")
  file(COPY "${FROM}/" DESTINATION "${TO}")
endif()
