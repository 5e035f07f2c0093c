/* The product version, carried by every program as an ELF note that GetProductVersionText reads. */
        .pushsection .note.pelorn.version, "a", @note
        .balign 4
        .long 7                 /* name size: "Pelorn" and its NUL */
        .long 8                 /* four 16-bit parts */
        .long 0x50564552        /* note type */
        .asciz "Pelorn"
        .balign 4
        .short PELORN_VERSION_MAJOR, PELORN_VERSION_MINOR, PELORN_VERSION_PATCH, PELORN_VERSION_TWEAK
        .balign 4
        .popsection
        .section .note.GNU-stack, "", @progbits
