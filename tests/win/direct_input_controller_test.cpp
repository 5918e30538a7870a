// The game controller on Windows: a stand-in DirectInput 8 device, set up and read
// by the backend, and through it the game's own controls.
#include "platform/win32/direct_input_controller.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/keyboard.h"
#include "sim/player_controls.h"
#include "support/world_fixture.h"
#include "world/bolt.h"

namespace {

constexpr float kDt = 0.02f;

// A device of the given type that answers with the state the test sets, and keeps
// what the backend asked of it.
class StandInDevice final : public IDirectInputDevice8A {
 public:
  StandInDevice(BYTE type, bool slider) : deviceType(type), hasSlider(slider) {}

  DIJOYSTATE joy{};
  // Results the test can turn into failures. formatResult must be set before the device is handed
  // to ControllersOnDevice, which sets the format; readResult is looked at on each read and can
  // change in between.
  HRESULT readResult = DI_OK;
  HRESULT formatResult = DI_OK;
  const DIDATAFORMAT* format = nullptr;
  // Starts as a non-null dummy, so that a null window passed by the backend can be told from no
  // call at all.
  HWND window = reinterpret_cast<HWND>(1);
  DWORD cooperation = 0;
  LONG rangeMin = 0, rangeMax = 0;
  int acquires = 0, polls = 0, releases = 0;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  // Counts the calls and destroys nothing, since the tests keep the device as a local variable and
  // look at the count afterwards.
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(++releases); }
  HRESULT STDMETHODCALLTYPE GetCapabilities(LPDIDEVCAPS caps) override {
    // The low byte of dwDevType is the type and the next byte the subtype. Setting a subtype of 1
    // makes a gamepad, 0x15, report 0x0115, so the backend has to mask the low byte before it
    // compares.
    caps->dwDevType = deviceType | (1u << 8);
    return DI_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA, LPVOID, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetProperty(REFGUID, LPDIPROPHEADER) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetProperty(REFGUID property, LPCDIPROPHEADER header) override {
    // DIPROP_RANGE is a small integer dressed up as a GUID reference, with no GUID behind it. Only
    // the addresses may be compared; comparing the contents would read memory that is not there.
    if (&property != &DIPROP_RANGE || header->dwHow != DIPH_DEVICE) return DIERR_UNSUPPORTED;
    // The header is the first member of DIPROPRANGE, so its address is also that of the whole
    // structure.
    const auto* range = reinterpret_cast<const DIPROPRANGE*>(header);
    rangeMin = range->lMin;
    rangeMax = range->lMax;
    return DI_OK;
  }
  HRESULT STDMETHODCALLTYPE Acquire() override {
    ++acquires;
    return DI_OK;
  }
  HRESULT STDMETHODCALLTYPE Unacquire() override { return DI_OK; }
  HRESULT STDMETHODCALLTYPE GetDeviceState(DWORD size, LPVOID data) override {
    // The format pointer is null until SetDataFormat succeeds, so a read before that fails, as
    // does one whose buffer is not a DIJOYSTATE.
    if (size != sizeof joy || format != &c_dfDIJoystick) return DIERR_INVALIDPARAM;
    // Returns before the copy, so a failed read leaves the caller's buffer as it was.
    if (FAILED(readResult)) return readResult;
    *static_cast<DIJOYSTATE*>(data) = joy;
    return DI_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeviceData(DWORD, LPDIDEVICEOBJECTDATA, LPDWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetDataFormat(LPCDIDATAFORMAT dataFormat) override {
    if (FAILED(formatResult)) return formatResult;
    format = dataFormat;
    return DI_OK;
  }
  HRESULT STDMETHODCALLTYPE SetEventNotification(HANDLE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND forWindow, DWORD flags) override {
    window = forWindow;
    cooperation = flags;
    return DI_OK;
  }
  HRESULT STDMETHODCALLTYPE GetObjectInfo(LPDIDEVICEOBJECTINSTANCEA, DWORD object, DWORD how) override {
    // Only the return value tells whether there is a slider; the instance structure is not filled
    // in. The lookup must be by offset and for the first slider.
    return hasSlider && how == DIPH_BYOFFSET && object == DIJOFS_SLIDER(0) ? DI_OK : DIERR_OBJECTNOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE GetDeviceInfo(LPDIDEVICEINSTANCEA) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RunControlPanel(HWND, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Initialize(HINSTANCE, DWORD, REFGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateEffect(REFGUID, LPCDIEFFECT, LPDIRECTINPUTEFFECT*, LPUNKNOWN) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE EnumEffects(LPDIENUMEFFECTSCALLBACKA, LPVOID, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetEffectInfo(LPDIEFFECTINFOA, REFGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetForceFeedbackState(LPDWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SendForceFeedbackCommand(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumCreatedEffectObjects(LPDIENUMCREATEDEFFECTOBJECTSCALLBACK, LPVOID, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Escape(LPDIEFFESCAPE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Poll() override {
    ++polls;
    // DI_NOEFFECT is a success code other than DI_OK, the answer of a device that needs no
    // polling. A backend that compared with DI_OK would take it for a failure.
    return DI_NOEFFECT;
  }
  HRESULT STDMETHODCALLTYPE SendDeviceData(DWORD, LPCDIDEVICEOBJECTDATA, LPDWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumEffectsInFile(LPCSTR, LPDIENUMEFFECTSINFILECALLBACK, LPVOID, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE WriteEffectToFile(LPCSTR, DWORD, LPDIFILEEFFECT, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE BuildActionMap(LPDIACTIONFORMATA, LPCSTR, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetActionMap(LPDIACTIONFORMATA, LPCSTR, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetImageInfo(LPDIDEVICEIMAGEINFOHEADERA) override { return E_NOTIMPL; }

 private:
  BYTE deviceType;
  bool hasSlider;
};

// A zeroed state is not at rest: a POV of 0 points straight up, and only the value -1, all bits
// set, means centred. Axes and buttons do rest at zero.
DIJOYSTATE AtRest() {
  DIJOYSTATE joy{};
  for (DWORD& pov : joy.rgdwPOV) pov = 0xFFFFFFFF;
  return joy;
}

class DirectInputControllerTest : public WorldTest {
 protected:
  void Open(StandInDevice* device) {
    device->joy = AtRest();
    controllers = ControllersOnDevice(nullptr, device, nullptr);
    ASSERT_NE(controllers, nullptr);
  }
  void TearDown() override { delete controllers; }

  // Reads into a fresh ControllerState, so a field the backend leaves alone shows its default and
  // nothing from an earlier read.
  ControllerState ReadWith(StandInDevice* device, const DIJOYSTATE& joy) {
    device->joy = joy;
    ControllerState state;
    controllers->Read(&state);
    return state;
  }

  GameControllers* controllers = nullptr;
};

TEST_F(DirectInputControllerTest, GamepadIsSetToTheJoystickFormatSharedInTheForeground) {
  StandInDevice device(DI8DEVTYPE_GAMEPAD, false);
  Open(&device);
  EXPECT_EQ(device.format, &c_dfDIJoystick);
  EXPECT_EQ(device.cooperation, static_cast<DWORD>(DISCL_NONEXCLUSIVE | DISCL_FOREGROUND));
  EXPECT_EQ(device.window, nullptr);
  // The snapshot cases count on this range: their raw axis values run from -32768 to 32767.
  EXPECT_EQ(device.rangeMin, -32768);
  EXPECT_EQ(device.rangeMax, 32767);
  EXPECT_EQ(device.acquires, 1);
  // Deleting the controllers here lets the test see the release; the null that follows turns the
  // delete in TearDown into a no-op.
  delete controllers;
  controllers = nullptr;
  EXPECT_EQ(device.releases, 1);
}

// One raw state and the snapshot it must give. set changes a state that starts at rest, and being
// a plain function pointer it takes only lambdas without captures.
struct SnapshotCase {
  const char* name;
  BYTE type;
  bool slider;
  void (*set)(DIJOYSTATE&);
  ControllerState expected;
};

// Starts from the defaults, so a case names just the fields that differ, and the fields it leaves
// out are checked to be at their defaults.
ControllerState Expect(ControllerKind kind, void (*set)(ControllerState&)) {
  ControllerState s;
  s.kind = kind;
  set(s);
  return s;
}

class Snapshot : public DirectInputControllerTest, public testing::WithParamInterface<SnapshotCase> {};

TEST_P(Snapshot, FollowsTheLayoutOfTheDevicesType) {
  const SnapshotCase& c = GetParam();
  StandInDevice device(c.type, c.slider);
  Open(&device);
  DIJOYSTATE joy = AtRest();
  c.set(joy);
  const ControllerState got = ReadWith(&device, joy);
  EXPECT_EQ(got.kind, c.expected.kind);
  EXPECT_FLOAT_EQ(got.stickX, c.expected.stickX);
  EXPECT_FLOAT_EQ(got.stickY, c.expected.stickY);
  EXPECT_FLOAT_EQ(got.leftTrigger, c.expected.leftTrigger);
  EXPECT_FLOAT_EQ(got.rightTrigger, c.expected.rightTrigger);
  EXPECT_EQ(got.hasThrottle, c.expected.hasThrottle);
  EXPECT_FLOAT_EQ(got.throttle, c.expected.throttle);
  EXPECT_EQ(got.buttons, c.expected.buttons);
  EXPECT_EQ(got.hat, c.expected.hat);
  // The count covers Open as well: setting up must not poll, and one Read polls once.
  EXPECT_EQ(device.polls, 1);
}

// A gamepad's two triggers share the Z axis, the left one above zero and the right one below, so
// -16384 gives a right trigger of 16384 / 32767, about 0.5. POV angles are in hundredths of a
// degree: 31500 is 315 degrees, up and left, of which the pad keeps only up.
INSTANTIATE_TEST_SUITE_P(
    Controller, Snapshot,
    testing::Values(
        SnapshotCase{"GamepadAtRest", DI8DEVTYPE_GAMEPAD, false, [](DIJOYSTATE&) {},
                     Expect(ControllerKind::kPad, [](ControllerState&) {})},
        SnapshotCase{"GamepadStickForwardAndRight", DI8DEVTYPE_GAMEPAD, false,
                     [](DIJOYSTATE& j) {
                       j.lX = 32767;
                       // Divided by 32767 this would be about -1.00003, further from -1 than
                       // EXPECT_FLOAT_EQ allows, so the result has to be held to -1.
                       j.lY = -32768;
                     },
                     Expect(ControllerKind::kPad,
                            [](ControllerState& s) {
                              s.stickX = 1.0f;
                              s.stickY = -1.0f;
                            })},
        SnapshotCase{"GamepadLeftTriggerTurnsZUp", DI8DEVTYPE_GAMEPAD, false, [](DIJOYSTATE& j) { j.lZ = 32767; },
                     Expect(ControllerKind::kPad, [](ControllerState& s) { s.leftTrigger = 1.0f; })},
        SnapshotCase{"GamepadRightTriggerTurnsZDown", DI8DEVTYPE_GAMEPAD, false, [](DIJOYSTATE& j) { j.lZ = -16384; },
                     Expect(ControllerKind::kPad, [](ControllerState& s) { s.rightTrigger = 16384.0f / 32767.0f; })},
        SnapshotCase{"GamepadButtonsOneTwoAndEightAreABAndStart", DI8DEVTYPE_GAMEPAD, false,
                     [](DIJOYSTATE& j) {
                       // DirectInput marks a pressed button with the high bit of its byte.
                       j.rgbButtons[0] = 0x80;
                       j.rgbButtons[1] = 0x80;
                       j.rgbButtons[2] = 0x80;  // X: no part in the game
                       j.rgbButtons[7] = 0x80;
                     },
                     Expect(ControllerKind::kPad, [](ControllerState& s) { s.buttons = kPadA | kPadB | kPadStart; })},
        SnapshotCase{"GamepadDpadUpLeft", DI8DEVTYPE_GAMEPAD, false, [](DIJOYSTATE& j) { j.rgdwPOV[0] = 31500; },
                     Expect(ControllerKind::kPad, [](ControllerState& s) { s.buttons = kPadDpadUp; })},
        SnapshotCase{"GamepadDpadDown", DI8DEVTYPE_GAMEPAD, false, [](DIJOYSTATE& j) { j.rgdwPOV[0] = 18000; },
                     Expect(ControllerKind::kPad, [](ControllerState& s) { s.buttons = kPadDpadDown; })},
        SnapshotCase{"JoystickWithASliderHasAThrottle", DI8DEVTYPE_JOYSTICK, true,
                     [](DIJOYSTATE& j) {
                       j.lY = 32767;
                       // The slider's lowest value is a throttle of -1, so the throttle runs over
                       // the same range as a stick axis.
                       j.rglSlider[0] = -32768;
                       j.lZ = 32767;  // no trigger on a joystick
                     },
                     Expect(ControllerKind::kJoystick,
                            [](ControllerState& s) {
                              s.stickY = 1.0f;
                              s.hasThrottle = true;
                              s.throttle = -1.0f;
                            })},
        SnapshotCase{"JoystickWithoutASlider", DI8DEVTYPE_JOYSTICK, false, [](DIJOYSTATE& j) { j.rglSlider[0] = 100; },
                     Expect(ControllerKind::kJoystick, [](ControllerState&) {})},
        SnapshotCase{"JoystickButtonsAndHat", DI8DEVTYPE_FLIGHT, false,
                     [](DIJOYSTATE& j) {
                       j.rgbButtons[0] = 0x80;
                       j.rgbButtons[2] = 0xFF;
                       // Every bit but the high one is set, so a test for non-zero would wrongly
                       // see this button as pressed.
                       j.rgbButtons[3] = 0x7F;  // up
                       j.rgbButtons[31] = 0x80;
                       j.rgdwPOV[0] = 4500;
                     },
                     Expect(ControllerKind::kJoystick,
                            [](ControllerState& s) {
                              // Button index i becomes bit i: 0, 2 and 31 give 1, 4 and 1u << 31.
                              // The hat at 4500, or 45 degrees, sets both of its neighbouring
                              // directions, unlike the pad's.
                              s.buttons = 1u | 4u | (1u << 31);
                              s.hat = kHatUp | kHatRight;
                            })}),
    [](const testing::TestParamInfo<SnapshotCase>& info) { return info.param.name; });

// Through the game's controls: the stick pitches the ship at W's rate, A fires; a
// device that stops answering leaves the ship at rest and is acquired again.
TEST_F(DirectInputControllerTest, GamepadFliesTheShipAndRestsWhenItStopsAnswering) {
  StandInDevice device(DI8DEVTYPE_GAMEPAD, false);
  Open(&device);
  MakeShips(1);
  SceneObject expected;
  expected.world = World.PlayerShip->world;
  // Full stick for one step must turn the ship by kDt radians, 0.02, which is one radian a second.
  // The matrices are compared exactly, so the expected one starts from the same matrix and is
  // turned by the same function.
  RotateAboutAxis(&expected, kDt, 0);
  Input.ControllerDevices = controllers;
  World.PlayerShip->fireTimer = 1.0f;
  device.joy.lY = -32768;
  device.joy.rgbButtons[0] = 0x80;
  HandlePlayerKeys(kDt);
  EXPECT_EQ(World.PlayerShip->world, expected.world);
  EXPECT_EQ(CountBolts(), 2);

  // The device's state still holds the pushed stick and the pressed A. Had the backend gone on
  // using its last good reading, the ship would turn and fire again below.
  device.readResult = DIERR_INPUTLOST;
  const int acquiresBefore = device.acquires;
  // Set as it was before the first shots, so the unchanged bolt count comes from the silent device
  // and not from the timer.
  World.PlayerShip->fireTimer = 1.0f;
  HandlePlayerKeys(kDt);
  HandlePlayerKeys(kDt);
  EXPECT_EQ(World.PlayerShip->world, expected.world);
  EXPECT_EQ(CountBolts(), 2);
  // One new acquire for each of the two calls: the backend tries again on every read, but only
  // once.
  EXPECT_EQ(device.acquires, acquiresBefore + 2);
  // The global must not keep pointing at controllers that TearDown deletes.
  Input.ControllerDevices = nullptr;
}

TEST_F(DirectInputControllerTest, JoystickThatRefusesTheFormatIsReleased) {
  StandInDevice device(DI8DEVTYPE_JOYSTICK, false);
  device.formatResult = DIERR_ACQUIRED;
  // Called directly because Open asserts a result that is not null. The device is handed over even
  // when setup fails, so ControllersOnDevice has to release it, and the format must come before
  // the first acquire.
  EXPECT_EQ(ControllersOnDevice(nullptr, &device, nullptr), nullptr);
  EXPECT_EQ(device.releases, 1);
  EXPECT_EQ(device.acquires, 0);
}

}  // namespace
