# The DOS build under DOSBox.
quillfen_add_case_table(dos $<TARGET_FILE:quillfen16>)
