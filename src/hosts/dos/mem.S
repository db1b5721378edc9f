# memcpy, memmove, memset and memcmp, the only library calls the compiler makes. cdecl
# with 32-bit arguments; every pointer is an offset into the one segment, so the 16-bit
# string instructions serve, and no count passes 0FFFFh. The direction flag is clear
# between calls.
# SPDX-License-Identifier: MIT
        .code16
        .text

        .globl  memcpy
        .type   memcpy, @function
memcpy:
        pushl   %esi
        pushl   %edi
        movl    12(%esp), %edi
        movl    16(%esp), %esi
        movl    20(%esp), %ecx
        movl    %edi, %eax
        rep movsb
        popl    %edi
        popl    %esi
        retl
        .size   memcpy, . - memcpy

        .globl  memmove
        .type   memmove, @function
memmove:
        pushl   %esi
        pushl   %edi
        movl    12(%esp), %edi
        movl    16(%esp), %esi
        movl    20(%esp), %ecx
        movl    %edi, %eax
        cmpl    %esi, %edi
        jbe     1f
        # The destination lies above the source: copy from the last byte down.
        leal    -1(%esi,%ecx), %esi
        leal    -1(%edi,%ecx), %edi
        std
        rep movsb
        cld
        jmp     2f
1:      rep movsb
2:      popl    %edi
        popl    %esi
        retl
        .size   memmove, . - memmove

        .globl  memset
        .type   memset, @function
memset:
        pushl   %edi
        movl    8(%esp), %edi
        movl    12(%esp), %eax
        movl    16(%esp), %ecx
        rep stosb
        movl    8(%esp), %eax
        popl    %edi
        retl
        .size   memset, . - memset

        .globl  memcmp
        .type   memcmp, @function
memcmp:
        pushl   %esi
        pushl   %edi
        movl    12(%esp), %esi
        movl    16(%esp), %edi
        movl    20(%esp), %ecx
        xorl    %eax, %eax
        testw   %cx, %cx
        jz      1f
        repe cmpsb
        je      1f
        movzbl  -1(%si), %eax
        movzbl  %es:-1(%di), %edx
        subl    %edx, %eax
1:      popl    %edi
        popl    %esi
        retl
        .size   memcmp, . - memcmp

        .section .note.GNU-stack, "", @progbits
