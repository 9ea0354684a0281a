/*
 * Checks that a radio matches the program's model data, then runs the writes in order through the
 * function objects in RadioProcedures. In mode 0 send_program lets check_model finish first, so a
 * mismatch or failed read returns before anything is written; send_checked_program does the
 * writing. Results of block transfers become a RadioOutcome in block_transfer_outcome. Nothing is
 * kept between calls, and the two image tests only look at a buffer the caller has filled.
 */
#include "link/radio_steps.hpp"

#include "family/family.hpp"
#include "image/bytemap.hpp"
#include "link/radio_link.hpp"

// The order is fixed by same_kind_of_radio, which picks the bytes by index; the divider takes two
// entries, high byte first.
const uint16_t MODEL_CHECK_ADDRESSES[MODEL_CHECK_BYTES] = {
    static_cast<uint16_t>(bytemap::MODEL_BYTE.offset),
    static_cast<uint16_t>(bytemap::STEP_FACTOR.offset),
    static_cast<uint16_t>(bytemap::MODE_AND_RANGE.offset),
    static_cast<uint16_t>(bytemap::REFERENCE_DIVIDER.offset),
    static_cast<uint16_t>(bytemap::REFERENCE_DIVIDER.offset + 1),
};

namespace {

// Reference divider 2016 (12.6 MHz / 6.25 kHz) as the radio stores it.
constexpr uint8_t DIVIDER_6K25_HIGH = 0x07, DIVIDER_6K25_LOW = 0xE0;

// Image bytes that are never erased in a programmed radio.
constexpr int READ_CHECK_OFFSETS[] = {
    bytemap::MODEL_BYTE.offset,
    bytemap::MODE_AND_RANGE.offset,
    bytemap::SERVICE_DISABLE.offset,
    bytemap::CHANNEL_DATA_START.offset,
};

// 'A' position and the emergency settings, byte by byte (family D).
bool write_single_bytes(const RadioProcedures& radio, const uint8_t (&image)[IMAGE_SIZE]) {
    const bytemap::Span s = bytemap::FAMILY_D_SINGLE_BYTES;
    // Image offsets serve as radio addresses unchanged. The first failure ends the loop, leaving
    // the earlier bytes written.
    for (int a = s.offset; a < s.end(); ++a)
        if (radio.write_byte(static_cast<uint16_t>(a), image[a]) != 0) return false;
    return true;
}

}  // namespace

const char* radio_outcome_name(RadioOutcome outcome) {
    switch (outcome) {
    case RadioOutcome::done: return "ok";
    case RadioOutcome::write_error: return "EEPROM WRITE ERROR";
    case RadioOutcome::read_error: return "EEPROM READ ERROR";
    case RadioOutcome::read_data_error: return "EEPROM READ DATA ERROR";
    case RadioOutcome::model_unmatch: return "MODEL TYPE UNMATCH";
    case RadioOutcome::verify_error: return "VERIFY ERROR";
    case RadioOutcome::stopped: return "stopped";
    }
    return "";
}

RadioOutcome block_transfer_outcome(int link_result, RadioOutcome on_failure) {
    switch (link_result) {
    case 0: return RadioOutcome::done;
    case -2: return RadioOutcome::verify_error;
    case LINK_STOPPED: return RadioOutcome::stopped;
    default: return on_failure;
    }
}

bool same_kind_of_radio(const ModelCheckBytes& radio, const InitialData& program) {
    const uint8_t model = radio[0], step_factor = radio[1], mode_and_range = radio[2];
    // The flag is 0 only when both bytes match; a divider of 2520 (0x09 0xD8) gives 1.
    const uint8_t step_flag = radio[3] == DIVIDER_6K25_HIGH && radio[4] == DIVIDER_6K25_LOW ? 0 : 1;
    // The mask drops the other bits of the shared byte, so program.frequency_range must hold its
    // bits in place, not shifted down.
    return model == program.model_byte && step_factor == program.step_factor &&
           (mode_and_range & bytemap::FREQUENCY_RANGE.mask()) == program.frequency_range &&
           step_flag == program.channel_step;
}

bool image_looks_programmed(const uint8_t (&image)[IMAGE_SIZE]) {
    for (int offset : READ_CHECK_OFFSETS)
        if (image[offset] == 0xFF) return false;
    return true;
}

bool is_family_d_data(const uint8_t (&image)[IMAGE_SIZE]) { return image[bytemap::DATA_KIND.offset] == bytemap::FAMILY_D_DATA_MARK; }

RadioOutcome check_model(const RadioProcedures& radio, const InitialData& program) {
    ModelCheckBytes bytes = {};
    // A failed read returns at once, so a partly filled array is never compared.
    for (int i = 0; i < MODEL_CHECK_BYTES; ++i)
        if (radio.read_byte(MODEL_CHECK_ADDRESSES[i], bytes[i]) != 0) return RadioOutcome::write_error;
    return same_kind_of_radio(bytes, program) ? RadioOutcome::done : RadioOutcome::model_unmatch;
}

RadioOutcome send_program(const RadioProcedures& radio, const uint8_t (&image)[IMAGE_SIZE],
                          const InitialData& program, int mode) {
    if (mode == 0) {
        if (RadioOutcome checked = check_model(radio, program); checked != RadioOutcome::done) return checked;
    }
    return send_checked_program(radio, image, mode);
}

RadioOutcome send_checked_program(const RadioProcedures& radio, const uint8_t (&image)[IMAGE_SIZE], int mode) {
    // Here `image` is not looked at: what is sent is whatever write_image is bound to. In mode 0
    // that must be the same image, or the single bytes and the blocks would come from different
    // data.
    if (mode != 0) return block_transfer_outcome(radio.write_image(mode), RadioOutcome::write_error);
    if (radio.family->writes_single_bytes) {
        if (!write_single_bytes(radio, image)) return RadioOutcome::write_error;
    }
    return block_transfer_outcome(radio.write_image(0), RadioOutcome::write_error);
}
