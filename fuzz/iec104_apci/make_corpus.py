#!/usr/bin/python3
"""Writes the seed corpus of the iec104_apci fuzz target (see ApciFuzz.cpp for
the input layout): the station's frames of every format, split and truncated,
with timer expiries and the user's calls between them. Run from this folder;
the files go to corpus/."""
import os

RECEIVE, TIMER, SEND, CLOSED, CONNECTED, CLOSE, RESET, OPEN = range(8)
T0, T1DATA, T1CONTROL, T2, T3, RECONNECT = range(6)

START_CON = bytes.fromhex('68040b000000')
STOP_CON = bytes.fromhex('680423000000')
TEST_ACT = bytes.fromhex('680443000000')
TEST_CON = bytes.fromhex('680483000000')
ASDU = bytes.fromhex('01010300010000000001')


def seq(n):
    return bytes([(n << 1) & 0xFE, (n >> 7) & 0xFF])


def i_frame(ns, nr, asdu=ASDU):
    return bytes([0x68, 4 + len(asdu)]) + seq(ns) + seq(nr) + asdu


def s_frame(nr):
    return bytes([0x68, 4, 1, 0]) + seq(nr)


def step(op, data=b'', length=None):
    return bytes([op, len(data) if length is None else length]) + data


def recv(data):
    return step(RECEIVE, data)


SEEDS = {
    'start': recv(START_CON),
    'start_split': recv(START_CON[:1]) + recv(START_CON[1:4]) + recv(START_CON[4:]),
    'data_and_acks': recv(START_CON) + step(SEND, ASDU) + step(SEND, ASDU)
                     + recv(i_frame(0, 1) + i_frame(1, 2)) + recv(s_frame(2)),
    'window_full': recv(START_CON) + b''.join(step(SEND, bytes([n])) for n in range(6)) + recv(s_frame(3)),
    'w_reached': recv(START_CON) + recv(b''.join(i_frame(n, 0) for n in range(8))),
    't2_ack': recv(START_CON) + recv(i_frame(0, 0)) + step(TIMER, length=T2),
    'test_frames': recv(START_CON + TEST_ACT) + step(TIMER, length=T3) + recv(TEST_CON),
    't1_expired': recv(START_CON) + step(SEND, ASDU) + step(TIMER, length=T1DATA)
                  + step(TIMER, length=RECONNECT) + step(CONNECTED) + recv(START_CON),
    'peer_closed': recv(START_CON) + step(SEND, ASDU) + step(CLOSED) + step(TIMER, length=RECONNECT)
                   + step(CONNECTED) + recv(START_CON),
    'stop': recv(START_CON) + step(CLOSE) + recv(i_frame(0, 0) + STOP_CON),
    'reset': recv(START_CON) + b''.join(step(SEND, bytes([n])) for n in range(14)) + step(RESET)
             + recv(s_frame(12)),
    'bad_start': recv(START_CON + bytes.fromhex('6704010000')),
    'bad_sequence': recv(START_CON + i_frame(3, 0)),
    'bad_ack': recv(START_CON + s_frame(5)),
    'bad_u': recv(START_CON + bytes.fromhex('68044b000000')),
    'truncated_i': recv(START_CON + i_frame(0, 0)[:9]),
    'long_asdu': recv(START_CON) + step(SEND, bytes(249)) + step(SEND, bytes(250)) + recv(i_frame(0, 1, bytes(249))),
    't0_expired': step(CLOSED) + step(TIMER, length=RECONNECT) + step(TIMER, length=T0),
}


def main():
    os.makedirs('corpus', exist_ok=True)
    for name, body in SEEDS.items():
        with open(os.path.join('corpus', name), 'wb') as f:
            f.write(bytes([11, 7]) + body)


if __name__ == '__main__':
    main()
