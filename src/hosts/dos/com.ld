/* MSGSWEEP.COM: one 64 KiB segment. The image starts at offset 100h, after the PSP;
   the uninitialised data follows it, then the string space, then the stack at the top. */
/* SPDX-License-Identifier: MIT */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

STACK_BYTES = 8192;
__stack_top = 0x10000 - 4;

SECTIONS
{
  . = 0x100;
  .text : { KEEP(*(.text.start)) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .init_array : {
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array))
    __init_array_end = .;
  }
  .data : { *(.data .data.*) }
  .bss (NOLOAD) : {
    . = ALIGN(2);
    __bss_start = .;
    *(.bss .bss.*) *(COMMON)
    . = ALIGN(2);
    __bss_end = .;
  }
  __string_start = .;
  __string_end = 0x10000 - STACK_BYTES;

  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.fini_array*)
                *(.dtors*) *(.ctors*) }
}

ASSERT(__string_end >= __string_start + 1024, "no room for the string space")
