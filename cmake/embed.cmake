# Embeds a file into the program with the assembler's .incbin: symbols
# <name>_start and <name>_end bracket its bytes.
function(mirel_embed file name out)
  file(WRITE ${out}.in
"    .section .rodata
    .global ${name}_start
    .global ${name}_end
    .balign 16
${name}_start:
    .incbin \"${file}\"
${name}_end:
    .byte 0
    .section .note.GNU-stack,\"\",@progbits
")
  configure_file(${out}.in ${out} COPYONLY)
  set_source_files_properties(${out} PROPERTIES OBJECT_DEPENDS ${file})
endfunction()
