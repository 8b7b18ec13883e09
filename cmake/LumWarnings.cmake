# Warnings. A warning in the project's own code fails the build, and so `make test` and CI
# (.ci/run); -DLUM_WERROR=OFF builds anyway, for a compiler newer than the project's. What is not
# the project's own code does not fail it: Qt's and the other libraries' headers come in as system
# headers, which the compiler keeps quiet, and the code moc generates is compiled without -Werror.
option(LUM_WERROR "Fail the build on a warning in the project's own code" ON)
add_compile_options(-Wall -Wextra -Wno-unused-parameter)
if(LUM_WERROR)
  add_compile_options(-Werror)
endif()

# lum_moc_output_without_werror(dir): moc's compilation unit of every target in dir and below it
# takes -Wno-error. Called once, after every target exists.
function(lum_moc_output_without_werror dir)
  if(NOT LUM_WERROR)
    return()
  endif()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(automoc ${t} AUTOMOC)
    if(automoc)
      get_target_property(bin ${t} BINARY_DIR)
      set_source_files_properties(${bin}/${t}_autogen/mocs_compilation.cpp DIRECTORY ${dir}
                                  PROPERTIES COMPILE_OPTIONS -Wno-error)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    lum_moc_output_without_werror(${sub})
  endforeach()
endfunction()
