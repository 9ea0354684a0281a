// The steps of PROGRAM RADIO and READ RADIO on the line, and what they can
// end with, shared by the programmers' screens and qd6tool.
#pragma once
#include <cstdint>
#include <functional>

#include "image/model.hpp"

// How an operation on a radio ended, named as the programmers' messages name it.
enum class RadioOutcome {
    done,
    write_error,      // "EEPROM WRITE ERROR"
    read_error,       // "EEPROM READ ERROR"
    read_data_error,  // "EEPROM READ DATA ERROR": the radio holds erased bytes where none may be
    model_unmatch,    // "MODEL TYPE UNMATCH"
    verify_error,     // "VERIFY ERROR"
    stopped,          // given up between two blocks at the caller's request
};
const char* radio_outcome_name(RadioOutcome outcome);

// The outcome of a block transfer's result (0, -1, -2 or LINK_STOPPED):
// -1 is `on_failure`, the write or read error of the operation.
RadioOutcome block_transfer_outcome(int link_result, RadioOutcome on_failure);

// The radio's bytes the model check reads, in the order they are read.
inline constexpr int MODEL_CHECK_BYTES = 5;
using ModelCheckBytes = uint8_t[MODEL_CHECK_BYTES];
extern const uint16_t MODEL_CHECK_ADDRESSES[MODEL_CHECK_BYTES];

// True when a radio with these bytes is of the program's kind, band and step.
bool same_kind_of_radio(const ModelCheckBytes& radio, const InitialData& program);
// False when one of the bytes a programmed radio never has erased reads 0xFF.
bool image_looks_programmed(const uint8_t (&image)[IMAGE_SIZE]);
// Family D data carry 1 in their data-kind byte; anything else came from a
// radio of the other family.
bool is_family_d_data(const uint8_t (&image)[IMAGE_SIZE]);

// The procedures PROGRAM RADIO uses: the programmers' port, or a session of
// qd6tool's on a line of its own.
struct RadioProcedures {
    const family::Descriptor* family;  // the radio's: whether it takes the single bytes
    std::function<int(uint16_t addr, uint8_t& out)> read_byte;
    std::function<int(uint16_t addr, uint8_t value)> write_byte;
    std::function<int(int mode)> write_image;  // writes the image being sent
};

// The model check alone: done, write_error (a read failed) or model_unmatch.
RadioOutcome check_model(const RadioProcedures& radio, const InitialData& program);

// PROGRAM RADIO on the line: mode 0 checks the model first, then (family D)
// sends the four single bytes of `image`, then the blocks from 0x040; any
// other mode writes every block from 0x000 at once.
RadioOutcome send_program(const RadioProcedures& radio, const uint8_t (&image)[IMAGE_SIZE],
                          const InitialData& program, int mode);
// What send_program writes once the model check (mode 0) has passed, or at
// once in any other mode.
RadioOutcome send_checked_program(const RadioProcedures& radio, const uint8_t (&image)[IMAGE_SIZE], int mode);
