/*
 * Stands in for a drawing device by appending a RecordedCall for each accepted call instead of
 * drawing. Setters also keep the current lighting, transforms, material and first texture, which a
 * later mesh draw copies into its own record, so a test can check a draw without replaying what
 * came before. Fonts made here write their text draws into the same list, which keeps everything
 * in call order.
 */
#include "platform/recording/recording_device.h"

#include <cstring>

RecordingDevice::RecordingDevice(size_t reserve) { calls.reserve(reserve); }

// The reference points into the list, so fill it in before recording again: growth beyond the
// reserved room moves the entries. The pointers from Calls have the same limit.
RecordedCall& RecordingDevice::Record(DeviceCall kind) {
  RecordedCall& call = calls.emplace_back();
  call.kind = kind;
  call.insideScene = insideScene;
  return call;
}

std::vector<const RecordedCall*> RecordingDevice::Calls(DeviceCall kind) const {
  std::vector<const RecordedCall*> out;
  for (const RecordedCall& call : calls)
    if (call.kind == kind) out.push_back(&call);
  return out;
}

// The device lives as long as the test that made it; a release is only noted.
ULONG RecordingDevice::Release() {
  Record(DeviceCall::Release);
  return 0;
}

HRESULT RecordingDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  RecordedCall& call = Record(DeviceCall::SetRenderState);
  call.state = state;
  call.value = value;
  // The record keeps the raw value while the tracked state is reduced to TRUE or FALSE; a value of
  // 2 is recorded as 2 and tracked as TRUE.
  if (state == D3DRS_LIGHTING) lighting = value ? TRUE : FALSE;
  return S_OK;
}

HRESULT RecordingDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  if (!matrix) return D3DERR_INVALIDCALL;
  RecordedCall& call = Record(DeviceCall::SetTransform);
  call.state = state;
  call.matrix = *matrix;
  // The call is already recorded here, so a state that Set refuses still appears in the list.
  return transforms.Set(state, *matrix) ? S_OK : D3DERR_INVALIDCALL;
}

HRESULT RecordingDevice::SetLight(DWORD index, const D3DLIGHT8* light) {
  if (!light) return D3DERR_INVALIDCALL;
  RecordedCall& call = Record(DeviceCall::SetLight);
  call.state = index;
  call.light = *light;
  return S_OK;
}

HRESULT RecordingDevice::LightEnable(DWORD index, BOOL enable) {
  RecordedCall& call = Record(DeviceCall::LightEnable);
  call.state = index;
  call.value = static_cast<DWORD>(enable);
  return S_OK;
}

HRESULT RecordingDevice::SetMaterial(const D3DMATERIAL8* newMaterial) {
  if (!newMaterial) return D3DERR_INVALIDCALL;
  RecordedCall& call = Record(DeviceCall::SetMaterial);
  call.material = *newMaterial;
  material = *newMaterial;
  return S_OK;
}

HRESULT RecordingDevice::SetTexture(DWORD stage, IDirect3DTexture8* newTexture) {
  RecordedCall& call = Record(DeviceCall::SetTexture);
  call.state = stage;
  call.texture = newTexture;
  // Only stage 0 is carried into draws; other stages appear just as their own calls.
  if (stage == 0) texture = newTexture;
  return S_OK;
}

HRESULT RecordingDevice::Clear(DWORD, const RECT*, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  RecordedCall& call = Record(DeviceCall::Clear);
  call.value = flags;
  call.color = color;
  call.z = z;
  call.stencil = stencil;
  return S_OK;
}

HRESULT RecordingDevice::BeginScene() {
  Record(DeviceCall::BeginScene);
  // Set after recording, while EndScene clears it before, so both markers count as outside the
  // scene and only the calls between them as inside.
  insideScene = true;
  return S_OK;
}

HRESULT RecordingDevice::EndScene() {
  insideScene = false;
  Record(DeviceCall::EndScene);
  return S_OK;
}

HRESULT RecordingDevice::Present(const RECT*, const RECT*, HWND, const void*) {
  Record(DeviceCall::Present);
  return S_OK;
}

HRESULT RecordingDevice::DrawMeshSubset(ID3DXBaseMesh* mesh, const MeshGeometry& geometry, DWORD attribId) {
  RecordedCall& call = Record(DeviceCall::DrawSubset);
  call.mesh = mesh;
  call.value = attribId;
  call.matrix = transforms.world;
  call.lighting = lighting;
  call.material = material;
  call.texture = texture;
  // One attribute may own several ranges: two with 10 and 5 faces add 15. An attribute without a
  // range is still recorded, adding none.
  for (DWORD r = 0; r < geometry.rangeCount; ++r)
    if (geometry.ranges[r].AttribId == attribId) call.faces += geometry.ranges[r].FaceCount;
  return S_OK;
}

HRESULT RecordingDevice::CreateFontFromDescription(const FontDescription& description, ID3DXFont** font) {
  if (!font) return D3DERR_INVALIDCALL;
  Record(DeviceCall::CreateFont);
  // The device owns the font and the caller only borrows it. Each is allocated separately, so
  // adding more leaves earlier pointers valid.
  fonts.push_back(std::make_unique<RecordingFont>(this, description));
  *font = fonts.back().get();
  return S_OK;
}

// Fonts belong to their device; a release is only noted.
ULONG RecordingFont::Release() {
  ++releases;
  return 0;
}

int RecordingFont::DrawTextA(const char* text, int count, RECT* rect, DWORD format, D3DCOLOR color) {
  if (!text || !rect) return 0;
  RecordedCall& call = device->Record(DeviceCall::DrawText);
  // A negative count means the text ends at its null; otherwise reading stops at the count or an
  // earlier null, so the text need not be terminated.
  const size_t length = count < 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(count));
  // Leaves room for the terminator; longer text is cut in the record.
  const size_t kept = length < kRecordedTextSize - 1 ? length : kRecordedTextSize - 1;
  std::memcpy(call.text, text, kept);
  call.text[kept] = '\0';
  call.count = count;
  call.rect = *rect;
  call.format = format;
  call.color = color;
  // The height reported is the rectangle's, not a measured one, and empty text gives 0 though it
  // is recorded.
  return length == 0 ? 0 : rect->bottom - rect->top;
}
