# The host build: the table, with failures injected into its system calls.
add_library(inject_faults MODULE inject_faults.cpp)
target_compile_options(inject_faults PRIVATE -Wno-pedantic)
target_link_libraries(inject_faults PRIVATE ${CMAKE_DL_LIBS})

quillfen_add_case_table(host $<TARGET_FILE:quillfen>
  --interposer $<TARGET_FILE:inject_faults>)
