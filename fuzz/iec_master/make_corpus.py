#!/usr/bin/python3
"""Writes the seed corpus of the iec_master fuzz target (see MasterFuzz.cpp for
the input layout): interrogations with their confirmations, data and
termination, read commands and their answers, telecommands with select and
execute confirmations and refusals, private and test ASDUs, under each
handler behaviour. Run from this folder; the files go to corpus/."""
import os


def asdu(type_id, cause, objects, count=1, negative=False, test=False, key=0):
    c = cause | (0x40 if negative else 0) | (0x80 if test else 0)
    body = bytes([type_id, count, c, 0, 1, 0]) + objects
    return bytes([key << 3, len(body)]) + body


def ioa(address):
    return address.to_bytes(3, 'little')


GI_CON = asdu(100, 7, ioa(0) + b'\x14')
GI_TERM = asdu(100, 10, ioa(0) + b'\x14')
SEEDS = {
    'interrogation': bytes([1, 0]) + GI_CON + asdu(1, 20, ioa(10) + b'\x01')
    + asdu(13, 20, ioa(11) + bytes.fromhex('0000c03f00')) + GI_TERM + asdu(1, 20, ioa(10) + b'\x00'),
    'interrogation_refused': bytes([1, 3]) + asdu(100, 7, ioa(0) + b'\x17', negative=True),
    'interrogation_double_points': bytes([1, 0]) + GI_CON + asdu(3, 20, ioa(12) + b'\x02' + ioa(13) + b'\x91', 2)
    + GI_TERM + asdu(3, 3, ioa(12) + b'\x01'),
    'requested_while_interrogating': bytes([1, 0]) + asdu(11, 5, ioa(5) + bytes.fromhex('feff00')),
    'reads': bytes([2, 10, 2, 11]) + asdu(1, 5, ioa(10) + b'\x01' + ioa(11) + b'\x00' + ioa(12) + b'\x01', 3),
    'spontaneous_all_causes': b''.join(asdu(1, c, ioa(7) + b'\x01') for c in (1, 2, 3, 7, 9, 11, 36, 37)),
    'sequence': asdu(13, 3, ioa(100) + bytes.fromhex('0000803f00') * 3, 0x83),
    'select_execute': bytes([3, 1, 192, 0x81]) + asdu(45, 7, ioa(1) + b'\x81')
    + asdu(45, 10, ioa(1) + b'\x01'),
    'select_refused': bytes([3, 2, 192, 0x82]) + asdu(46, 7, ioa(2) + b'\x82', negative=True),
    'execute_refused_any_cause': bytes([3, 3, 64, 0x05]) + asdu(50, 44, ioa(3) + bytes(5), negative=True),
    'setpoint_bare': bytes([3, 0, 200, 0x04]) + asdu(49, 10, ioa(0)),
    'private_and_test': asdu(200, 3, b'\xaa\xbb', test=True) + asdu(1, 3, ioa(1) + b'\x01', test=True)
    + asdu(1, 0, b''),
    'link_states': bytes([5, 1, 5, 1, 5, 0, 4, 4, 5, 1, 0x0d, 1]),
    'stations_by_key': bytes([6, 2, 0x0e, 3, 0x0a, 5]) + asdu(1, 3, ioa(5) + b'\x01', key=1)
    + asdu(1, 3, ioa(6) + b'\x01', key=3),
    'truncated': bytes([0, 3, 1, 1, 3, 0, 1]),
}


def main():
    os.makedirs('corpus', exist_ok=True)
    for behaviour in (0, 1, 2, 4, 8, 7):
        for name, ops in SEEDS.items():
            if behaviour and name not in ('interrogation', 'reads', 'select_execute', 'private_and_test'):
                continue
            with open(os.path.join('corpus', f'{name}_{behaviour}'), 'wb') as f:
                f.write(bytes([behaviour]) + ops)


if __name__ == '__main__':
    main()
