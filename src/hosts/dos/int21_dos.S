# The DOS host's machine code: the INT 21h call, and the program's own INT 24h (hard
# device error) and INT 23h (Ctrl-C, Ctrl-Break) handlers. 16-bit code, entered from the
# 32-bit C++ code by a 32-bit near call.
# SPDX-License-Identifier: MIT
        .code16
        .text

# void int21_call(Registers* r): loads AX BX CX DX SI DI from r, calls INT 21h, and
# stores AX BX CX DX SI DI, the flags and ES back. Keeps EBX ESI EDI EBP DS ES.
        .globl  int21_call
        .type   int21_call, @function
int21_call:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        push    %ds
        push    %es
        movl    24(%esp), %ebp          # r, past the return address and the saves
        pushl   %ebp
        movw    0(%ebp), %ax
        movw    2(%ebp), %bx
        movw    4(%ebp), %cx
        movw    6(%ebp), %dx
        movw    8(%ebp), %si
        movw    10(%ebp), %di
        int     $0x21
        xchgl   %ebp, (%esp)            # r again; neither this nor a move touches flags
        movw    %ax, 0(%ebp)            # EBP-based: the stack segment, which is ours
        movw    %bx, 2(%ebp)
        movw    %cx, 4(%ebp)
        movw    %dx, 6(%ebp)
        movw    %si, 8(%ebp)
        movw    %di, 10(%ebp)
        movw    %es, 14(%ebp)
        pushfw
        popw    12(%ebp)
        addl    $4, %esp
        pop     %es
        pop     %ds
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl
        .size   int21_call, . - int21_call

# The INT 24h handler. DOS calls it on its own stack when a device fails hard: AH bit 3
# set when Fail is allowed (DOS 3.1 and later), DI's low byte the critical-error code.
# It records the code, and for a general failure on DOS 3 and later the extended error
# (59h, which DOS allows here), then answers Fail (3) where DOS has it and Fail is
# allowed, otherwise Ignore (0). The request returns; the host then sees the record.
        .globl  int24_handler
        .type   int24_handler, @function
int24_handler:
        push    %ds
        push    %es
        pushal
        push    %cs
        pop     %ds
        movw    %di, %ax
        movb    %al, int24_record + 1
        movw    $0, int24_record + 2
        movb    $1, int24_record
        cmpb    $0x0C, %al
        jne     1f
        cmpb    $0, int24_record + 5
        je      1f
        movb    $0x59, %ah
        xorw    %bx, %bx
        int     $0x21
        push    %cs
        pop     %ds
        movw    %ax, int24_record + 2
1:      popal
        pop     %es
        pop     %ds
        movb    $0, %al
        cmpb    $0, %cs:int24_record + 4
        je      2f
        testb   $0x08, %ah
        jz      2f
        movb    $3, %al
2:      iret
        .size   int24_handler, . - int24_handler

# The INT 23h handler: returning with IRET makes DOS carry on with the interrupted
# request, so Ctrl-C and Ctrl-Break do not stop the run.
        .globl  int23_handler
        .type   int23_handler, @function
int23_handler:
        iret
        .size   int23_handler, . - int23_handler

# What the INT 24h handler saw (CriticalRecord in int21_dos.cpp):
#   +0 pending  1 after a hard error, until the host takes it
#   +1 code     the critical-error code
#   +2 extended the extended error of a general failure, else 0
#   +4 fail     1: answer Fail (DOS 3.10 and later); 0: answer Ignore
#   +5 extended_known  1: ask 59h (DOS 3 and later)
        .data
        .globl  int24_record
        .type   int24_record, @object
int24_record:
        .byte   0, 0
        .word   0
        .byte   0, 0
        .size   int24_record, . - int24_record

        .section .note.GNU-stack, "", @progbits
