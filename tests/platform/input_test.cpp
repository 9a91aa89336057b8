/*
 * Checks the table from scan codes to SDL keys, and the life of an input device: create,
 * configure, acquire, then read. The keyboard gives a state only while acquired, and whether it
 * can be acquired depends on a foreground query shared beyond the device.
 */
#include "platform/input.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

// Extended keys carry the high bit: 0x1C is Return and 0x9C, the same code plus 0x80, is the
// keypad Enter. Codes without a key give SDL_SCANCODE_UNKNOWN.
TEST(ScanCodes, MapOntoSdlKeys) {
  struct Case {
    uint8_t code;
    SDL_Scancode sdl;
  } cases[] = {
      {0xCD, SDL_SCANCODE_RIGHT},    {0xC8, SDL_SCANCODE_UP},      {0xD0, SDL_SCANCODE_DOWN},
      {0xCB, SDL_SCANCODE_LEFT},     {0x2C, SDL_SCANCODE_Z},       {0x2D, SDL_SCANCODE_X},
      {0x2E, SDL_SCANCODE_C},        {0x1E, SDL_SCANCODE_A},       {0x1F, SDL_SCANCODE_S},
      {0x20, SDL_SCANCODE_D},        {0x2F, SDL_SCANCODE_V},       {0x21, SDL_SCANCODE_F},
      {0x10, SDL_SCANCODE_Q},        {0x01, SDL_SCANCODE_ESCAPE},  {0x1C, SDL_SCANCODE_RETURN},
      {0x9C, SDL_SCANCODE_KP_ENTER}, {0x00, SDL_SCANCODE_UNKNOWN}, {0xFF, SDL_SCANCODE_UNKNOWN},
  };
  // Cast to int because a uint8_t would be printed as a character.
  for (const Case& c : cases) EXPECT_EQ(qm::SdlScancodeForScanCode(c.code), c.sdl) << int(c.code);
}

TEST(SdlInput, KeyboardReadsAWholeSnapshot) {
  std::unique_ptr<qm::InputSystem> system = qm::CreateInputSystem();
  ASSERT_TRUE(system);
  std::unique_ptr<qm::InputDevice> keyboard = system->CreateKeyboard();
  ASSERT_TRUE(keyboard);
  ASSERT_TRUE(keyboard->SetDataFormat());
  ASSERT_TRUE(keyboard->SetCooperativeLevel(nullptr, true));
  uint8_t state[qm::KeyboardStateSize];
  EXPECT_FALSE(keyboard->GetState(state, sizeof state)) << "not acquired yet";
  ASSERT_TRUE(keyboard->Acquire());
  ASSERT_TRUE(keyboard->GetState(state, sizeof state));
  // The size must match the snapshot exactly; a short buffer is refused, not partly filled.
  EXPECT_FALSE(keyboard->GetState(state, 10)) << "wrong size";
  // A window in the background cannot take the keyboard.
  qm::SetForegroundQuery([] { return false; });
  EXPECT_FALSE(keyboard->Acquire());
  // The earlier Acquire no longer counts once the window is in the background.
  EXPECT_FALSE(keyboard->GetState(state, sizeof state));
  // Cleared here so the false answer does not reach the joystick or later tests.
  qm::SetForegroundQuery(nullptr);
  // No joystick is no error; one that is present gives a full reading.
  if (std::unique_ptr<qm::InputDevice> joystick = system->CreateJoystick()) {
    qm::JoystickState js;
    ASSERT_TRUE(joystick->Acquire());
    EXPECT_TRUE(joystick->GetState(&js, sizeof js));
  }
}

}  // namespace
