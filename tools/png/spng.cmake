# libspng (Debian: libspng-dev) as the imported target ty_spng. Included by tools/png and by the
# fuzz build, which has no tools/png of its own.
if(NOT TARGET ty_spng)
  find_path(TY_SPNG_INCLUDE_DIR spng.h)
  find_library(TY_SPNG_LIBRARY spng)
  if(NOT TY_SPNG_INCLUDE_DIR OR NOT TY_SPNG_LIBRARY)
    message(FATAL_ERROR "libspng not found: install Debian's libspng-dev (scripts/setup.sh does)")
  endif()
  add_library(ty_spng UNKNOWN IMPORTED)
  set_target_properties(ty_spng PROPERTIES IMPORTED_LOCATION ${TY_SPNG_LIBRARY}
                                           INTERFACE_INCLUDE_DIRECTORIES ${TY_SPNG_INCLUDE_DIR})
endif()
