#!/usr/bin/python3
"""Writes the seed corpus of the iec104_asdu fuzz target (see AsduFuzz.cpp for
the input layout): an ASDU of every monitor type, with SQ where the standard
allows it, the confirmations, a private type, other field sizes and truncated
ones. Run from this folder; the files go to corpus/."""
import os
import struct

IEC104 = 0x00                       # cause 2, common address 2, object address 3 bytes
NARROW = 0x01 | 0x02 | (0 << 2)     # cause 1, common address 1, object address 1 byte

CP24 = bytes.fromhex('b8883b')
CP56 = bytes.fromhex('2a762d8d0f0318')
ELEMENTS = {
    1: b'\x11', 2: b'\x80' + CP24, 3: b'\x92', 30: b'\x21' + CP56, 31: b'\x42' + CP56,
    13: struct.pack('<f', 1.5) + b'\x01', 14: struct.pack('<f', -10) + b'\x90' + CP24,
    36: bytes.fromhex('0100807f00') + CP56,
    15: bytes.fromhex('78563412a5'), 16: bytes.fromhex('ffffffff5f') + CP24, 37: bytes.fromhex('00000080 00') + CP56,
    11: bytes.fromhex('feff01'), 12: bytes.fromhex('ff7f10') + CP24, 35: bytes.fromhex('008000') + CP56,
    9: bytes.fromhex('008001'), 10: bytes.fromhex('ff7f00') + CP24, 34: bytes.fromhex('004080') + CP56,
}


def asdu(type_id, vsq, cause, objects, sizes=IEC104):
    head = bytes([type_id, vsq])
    if sizes & 0x01:
        head += bytes([cause])
    else:
        head += bytes([cause, 0])
    head += bytes([1]) if sizes & 0x02 else bytes([1, 0])
    return bytes([sizes]) + head + objects


def address(n):
    return struct.pack('<I', n)[:3]


SEEDS = {}
for type_id, element in ELEMENTS.items():
    SEEDS[f'type{type_id}'] = asdu(type_id, 2, 3, address(1) + element + address(2) + element)
SEEDS['type1_sq'] = asdu(1, 0x83, 20, address(100) + b'\x01\x00\x01')
SEEDS['type13_sq'] = asdu(13, 0x82, 20, address(100) + ELEMENTS[13] * 2 + b'\xee')
SEEDS['type9_sq_two'] = asdu(9, 0x82, 20, address(5) + ELEMENTS[9] * 2)
SEEDS['type11_stray'] = asdu(11, 2, 3, address(1) + ELEMENTS[11] + address(2) + ELEMENTS[11] + b'\xee')
SEEDS['interrogation_con'] = asdu(100, 1, 7, address(0) + b'\x14')
SEEDS['interrogation_term'] = asdu(100, 1, 10, address(0) + b'\x24')
SEEDS['command_select_con'] = asdu(45, 1, 7, address(7) + b'\x85')
SEEDS['command_negative'] = asdu(63, 1, 0x47, address(4) + bytes(5) + CP56)
SEEDS['command_bare'] = asdu(46, 1, 10, address(8))
SEEDS['private'] = asdu(200, 0x85, 0xC3, bytes(range(1, 10)))
SEEDS['narrow_sizes'] = asdu(11, 2, 3, b'\x01' + ELEMENTS[11] + b'\x02' + ELEMENTS[11], NARROW)
SEEDS['truncated_cp56'] = asdu(30, 1, 3, address(1) + b'\x01' + CP56[:4])
SEEDS['header_only'] = bytes([IEC104, 1, 1, 3, 0, 1])
SEEDS['short'] = bytes([IEC104, 1, 1, 3])


def main():
    os.makedirs('corpus', exist_ok=True)
    for name, body in SEEDS.items():
        with open(os.path.join('corpus', name), 'wb') as f:
            f.write(body)


if __name__ == '__main__':
    main()
