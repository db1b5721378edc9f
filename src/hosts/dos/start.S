# The start of MSGSWEEP.COM. DOS loads the image at offset 100h of one segment, with CS,
# DS, ES and SS all naming it and the PSP in its first 100h bytes. The C++ code is 32-bit
# code run in real mode (-m16), so it needs an 80386, a stack pointer whose upper half is
# zero, and the whole 64 KiB segment: code, data and string space below, the stack on top.
# SPDX-License-Identifier: MIT
        .code16
        .section .text.start, "ax"
        .globl  _start
_start:
        # An 8086, 8088 or 80186 keeps FLAGS bits 12-15 set; an 80286 in real mode keeps
        # bits 12-14 clear. Only 8086 instructions before the test has passed.
        pushf
        pop     %ax
        mov     %ax, %cx
        and     $0x0FFF, %ax
        push    %ax
        popf
        pushf
        pop     %ax
        and     $0xF000, %ax
        cmp     $0xF000, %ax
        je      .Lno_386
        mov     %cx, %ax
        or      $0x7000, %ax
        push    %ax
        popf
        pushf
        pop     %ax
        test    $0x7000, %ax
        jz      .Lno_386
        push    %cx
        popf

        # The segment past the memory DOS gave the program sits at offset 2 of the PSP.
        mov     2, %ax
        mov     %cs, %bx
        sub     %bx, %ax
        cmp     $0x1000, %ax
        jb      .Lno_memory

        cli
        movl    $__stack_top, %esp
        sti
        xorl    %ebp, %ebp
        cld
        mov     $__bss_start, %di
        mov     $__bss_end, %cx
        sub     %di, %cx
        xor     %al, %al
        rep stosb
        calll   DosMain
        mov     $0x4C00, %ax
        int     $0x21

.Lno_386:
        mov     $.Lno_386_text, %dx
        jmp     .Lsay
.Lno_memory:
        mov     $.Lno_memory_text, %dx
.Lsay:
        mov     $0x09, %ah
        int     $0x21
        # 4Ch ends the process with code 0 from DOS 2 on; INT 20h does on DOS 1, since
        # CS is the PSP's segment.
        mov     $0x4C00, %ax
        int     $0x21
        int     $0x20

.Lno_386_text:
        .ascii  "Requires an 80386 or later\r\n$"
.Lno_memory_text:
        .ascii  "Not enough memory\r\n$"

        .section .note.GNU-stack, "", @progbits
