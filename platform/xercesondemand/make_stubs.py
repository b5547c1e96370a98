#!/usr/bin/env python3
# Writes the program's stand-ins for the XML parser's library (see XercesOnDemand.cpp):
#   make_stubs.py LIBRARY STUBS.cpp EXPORTS
# Each function of the library gets a stub that jumps through a slot, first to the opening of the
# library, then to the function itself. Its zero-initialised data are defined here and exported,
# so that the library, once open, takes them for its own (the program reads them inline); its
# other data are copies: those without relocations made here from the library's bytes, the rest
# (vtables, type information, tables of pointers) copied when it is opened, type information
# standing for its type by name until then, as catches compare it.
import bisect
import re
import struct
import subprocess
import sys

library, stubs_file, exports_file = sys.argv[1:4]


def run(*args):
    return subprocess.run(args, capture_output=True, text=True, check=True).stdout


soname = re.search(r'\(SONAME\)\s+Library soname: \[([^\]]+)\]', run('readelf', '-d', library)).group(1)
symbols = []
for line in run('nm', '-D', '-S', '--defined-only', library).splitlines():
    parts = line.split()
    if len(parts) == 4:
        symbols.append((int(parts[0], 16), int(parts[1], 16), parts[2], parts[3]))
    elif len(parts) == 3:
        symbols.append((int(parts[0], 16), 0, parts[1], parts[2]))
image = open(library, 'rb').read()
if image[:4] != b'\x7fELF' or image[4] != 2 or image[5] != 1:
    sys.exit('make_stubs.py: %s is not a 64-bit little-endian ELF object' % library)
section_offset, = struct.unpack_from('<Q', image, 0x28)
section_size, section_count = struct.unpack_from('<HH', image, 0x3A)
sections = []
for i in range(section_count):
    _, kind, _, address, offset, size = struct.unpack_from('<IIQQQQ', image, section_offset + i * section_size)
    if address and kind != 8:  # not NOBITS
        sections.append((address, offset, size))
relocated = sorted(int(m.group(1), 16) for m in re.finditer(r'^([0-9a-f]{16})\s', run('readelf', '-rW', library), re.M))


def bytes_at(address, size):
    for start, offset, length in sections:
        if start <= address and address + size <= start + length:
            return image[offset + address - start:offset + address - start + size]
    return None


def has_relocation(address, size):
    i = bisect.bisect_left(relocated, address)
    return i < len(relocated) and relocated[i] < address + size


functions = [s for s in symbols if s[2] in 'TWi']
text, data, rodata, exports, copies = [], [], [], [], []
for n, (_, _, _, name) in enumerate(functions):
    text.append(f'.globl {name}\n.hidden {name}\n.type {name},@function\n{name}:\n  jmp *qz_xod_slot_{n}(%rip)\n'
                f'qz_xod_first_{n}:\n  call qz_xod_open\n  jmp *qz_xod_slot_{n}(%rip)')
    data.append(f'qz_xod_slot_{n}:\n  .quad qz_xod_first_{n}')
for address, size, kind, name in symbols:
    if kind in 'TWi' or size == 0:
        continue
    if kind == 'B':
        data.append(f'.globl {name}\n.type {name},@object\n.size {name},{size}\n.p2align 4\n{name}:\n  .zero {size}')
        exports.append(name)
        continue
    data.append(f'.globl {name}\n.hidden {name}\n.type {name},@object\n.size {name},{size}\n.p2align 4\n{name}:')
    content = bytes_at(address, size)
    if name.startswith('_ZTI') and size >= 16:
        data.append(f'  .quad _ZTVN10__cxxabiv117__class_type_infoE+16\n  .quad qz_xod_type_{len(copies)}')
        if size > 16:
            data.append(f'  .zero {size - 16}')
        rodata.append(f'qz_xod_type_{len(copies)}:\n  .asciz "{name[4:]}"')
        copies.append((name, size))
    elif content is not None and not has_relocation(address, size):
        for i in range(0, size, 64):
            data.append('  .byte ' + ','.join(str(b) for b in content[i:i + 64]))
    else:
        data.append(f'  .zero {size}')
        copies.append((name, size))
rodata.append(f'.globl qz_xod_soname\n.hidden qz_xod_soname\nqz_xod_soname:\n  .asciz "{soname}"')
rodata.append('.p2align 3')
rodata.append(f'.globl qz_xod_function_count\n.hidden qz_xod_function_count\nqz_xod_function_count:\n  .quad {len(functions)}')
rodata.append(f'.globl qz_xod_copy_count\n.hidden qz_xod_copy_count\nqz_xod_copy_count:\n  .quad {len(copies)}')
rodata += [f'qz_xod_function_name_{n}:\n  .asciz "{f[3]}"' for n, f in enumerate(functions)]
rodata += [f'qz_xod_copy_name_{n}:\n  .asciz "{name}"' for n, (name, _) in enumerate(copies)]
# Tables of addresses: read only once the loader has relocated them.
tables = ['.p2align 3', '.globl qz_xod_function_names\n.hidden qz_xod_function_names\nqz_xod_function_names:']
tables += [f'  .quad qz_xod_function_name_{n}' for n in range(len(functions))]
tables.append('.globl qz_xod_copies\n.hidden qz_xod_copies\nqz_xod_copies:')
tables += [f'  .quad qz_xod_copy_name_{n}, {name}, {size}' for n, (name, size) in enumerate(copies)]
# The opening keeps every register a call may pass arguments in, and the stack as it was.
text.append('''.p2align 4
qz_xod_open:
  push %rbp
  mov %rsp, %rbp
  push %rdi; push %rsi; push %rdx; push %rcx; push %r8; push %r9; push %rax; push %r10
  sub $128, %rsp
  and $-16, %rsp
  movdqu %xmm0, 0(%rsp); movdqu %xmm1, 16(%rsp); movdqu %xmm2, 32(%rsp); movdqu %xmm3, 48(%rsp)
  movdqu %xmm4, 64(%rsp); movdqu %xmm5, 80(%rsp); movdqu %xmm6, 96(%rsp); movdqu %xmm7, 112(%rsp)
  call QzOpenXercesOnDemand
  movdqu 0(%rsp), %xmm0; movdqu 16(%rsp), %xmm1; movdqu 32(%rsp), %xmm2; movdqu 48(%rsp), %xmm3
  movdqu 64(%rsp), %xmm4; movdqu 80(%rsp), %xmm5; movdqu 96(%rsp), %xmm6; movdqu 112(%rsp), %xmm7
  lea -64(%rbp), %rsp
  pop %r10; pop %rax; pop %r9; pop %r8; pop %rcx; pop %rdx; pop %rsi; pop %rdi
  pop %rbp
  ret''')
data.insert(0, '.p2align 3\n.globl qz_xod_slots\n.hidden qz_xod_slots\nqz_xod_slots:')
# The slots first, in order: the opening fills them by index.
slots = [d for d in data if d.startswith('qz_xod_slot_')]
rest = [d for d in data if not d.startswith('qz_xod_slot_')]
chunks = [('.text', text), ('.data', rest[:1] + slots + rest[1:]), ('.section .rodata', rodata),
          ('.section .data.rel.ro,"aw"', tables)]
with open(stubs_file + '.new', 'w') as out:
    out.write('// Made by platform/xercesondemand/make_stubs.py from %s: not to be edited.\n' % library)
    for section, lines in chunks:
        for i in range(0, len(lines), 1500):
            out.write('asm(R"QZXOD(\n%s\n' % section + '\n'.join(lines[i:i + 1500]) + '\n)QZXOD");\n')
    out.write('asm(R"QZXOD(\n.section .note.GNU-stack,"",@progbits\n.text\n)QZXOD");\n')
with open(exports_file + '.new', 'w') as out:
    out.write('{\n' + ''.join('  %s;\n' % name for name in exports) + '};\n')
import os
os.replace(stubs_file + '.new', stubs_file)
os.replace(exports_file + '.new', exports_file)
