// The DLL's exports (the .def files fix their names): BeaEngine 4.1's
// stdcall entry `_Disasm@4`, taking the decoding record, and
// `_BeaEngineVersion@0` and `_BeaEngineRevision@0`, which name the version
// of the interface and of the text that the library answers to: a program
// that asks the staged library for its version gets the answer it expects.
#include "decoder/decoder.h"

extern "C" std::int32_t VARNOCK_STDCALL Disasm(varnock::DisasmRecord* record) {
  if (record == nullptr) {
    return varnock::kUnknownOpcode;  // no record to write "??? " into
  }
  return varnock::DecodeInstruction(*record);
}

extern "C" const char* VARNOCK_STDCALL BeaEngineVersion() { return varnock::kBeaEngineVersion; }

extern "C" const char* VARNOCK_STDCALL BeaEngineRevision() { return varnock::kBeaEngineRevision; }
