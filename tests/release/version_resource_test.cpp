// The program's version resource, read from a copy of varnock.exe beside
// the test through GetFileVersionInfo and VerQueryValue, as Explorer's
// Properties, Details page reads it.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// Checks the version resource of the varnock.exe that sits beside the test executable. SetUp loads
// the whole version block into a buffer once per test, and Query and String then look values up in
// that buffer by VerQueryValueW block path. The tests compare the fixed part with the build's
// version macros, the translation list with the expected language and code page pairs, and each
// string table with the expected names. Narrow turns wide text into UTF-8 so failure messages
// print readably.
std::wstring ProgramBesideTest() {
  std::wstring path(MAX_PATH, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(length);
  // Keeping up to and including the last backslash leaves the test's directory; with no backslash,
  // npos + 1 wraps to 0 and only the bare name remains.
  return path.substr(0, path.find_last_of(L'\\') + 1) + L"varnock.exe";
}

class VersionResource : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::wstring path = ProgramBesideTest();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    // A size of zero means the file has no readable version resource, so no test in the fixture
    // can run.
    ASSERT_NE(size, 0u) << "no version resource in varnock.exe, error " << GetLastError();
    // VerQueryValueW hands back pointers into this buffer, so it must outlive every value that
    // Query returns.
    data_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, data_.data()));
  }

  // The value at `block`, or nullptr; its size in `length`.
  const void* Query(const std::wstring& block, UINT& length) {
    void* value = nullptr;
    length = 0;
    if (!VerQueryValueW(data_.data(), block.c_str(), &value, &length)) return nullptr;
    return value;
  }

  // The string value `name` of the table `table` ("080404b0"), or "(none)".
  std::wstring String(const std::wstring& table, const std::wstring& name) {
    UINT length = 0;
    const void* value = Query(L"\\StringFileInfo\\" + table + L"\\" + name, length);
    if (value == nullptr) return L"(none)";
    // For string values `length` counts wide characters, and it may include the terminating null,
    // which the next line trims.
    std::wstring text(static_cast<const wchar_t*>(value), length);
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
  }

 private:
  std::vector<std::uint8_t> data_;
};

std::string Narrow(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  // The first call's size includes the terminator, so the string is one shorter; a failed call (0)
  // gives an empty string.
  std::string narrow(size > 0 ? size - 1 : 0, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, narrow.data(), size, nullptr, nullptr);
  return narrow;
}

TEST_F(VersionResource, FixedPartCarriesTheProjectVersionOfAnApplication) {
  UINT length = 0;
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(Query(L"\\", length));
  ASSERT_NE(fixed, nullptr);
  // For the root block `length` is in bytes and must equal the structure's size.
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), VARNOCK_VERSION_MAJOR);
  EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), VARNOCK_VERSION_MINOR);
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
  // Only flags marked valid by the mask count.
  EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u) << "debug, pre-release or patched";
}

// Explorer picks the table of the user's language from this list: Simplified
// Chinese (0804) first, then English (0409), both in Unicode (1200).
TEST_F(VersionResource, TranslationsAreSimplifiedChineseThenEnglish) {
  UINT length = 0;
  const auto* pairs = static_cast<const WORD*>(Query(L"\\VarFileInfo\\Translation", length));
  ASSERT_NE(pairs, nullptr);
  const std::vector<std::pair<WORD, WORD>> expected = {{0x0804, 1200}, {0x0409, 1200}};
  std::vector<std::pair<WORD, WORD>> found;
  // Each entry is two WORDs, language then code page: 8 bytes gives 4 WORDs and the pairs (0,1)
  // and (2,3); an odd trailing WORD is ignored.
  for (UINT i = 0; i + 1 < length / sizeof(WORD); i += 2)
    found.emplace_back(pairs[i], pairs[i + 1]);
  EXPECT_EQ(found, expected);
}

TEST_F(VersionResource, EachLanguageNamesTheProgramAndItsVersion) {
  // The empty wide literal joined to the macro makes the version a wide string.
  const std::wstring version = L"" VARNOCK_VERSION;
  struct Case {
    const wchar_t* table;
    const wchar_t* name;
    std::wstring value;
  };
  // Table names are language then code page in hex, so 04b0 is the 1200 in the translation list.
  const Case cases[] = {
      {L"080404b0", L"ProductName", L"Varnock"},
      {L"080404b0", L"FileDescription", L"Varnock：x86 汇编与字节集互相转换"},
      {L"080404b0", L"FileVersion", version},
      {L"080404b0", L"ProductVersion", version},
      {L"080404b0", L"OriginalFilename", L"varnock.exe"},
      {L"040904b0", L"ProductName", L"Varnock"},
      {L"040904b0", L"FileDescription", L"Varnock: x86 assembly to byte-set literal and back"},
      {L"040904b0", L"FileVersion", version},
      {L"040904b0", L"ProductVersion", version},
      {L"040904b0", L"OriginalFilename", L"varnock.exe"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Narrow(String(c.table, c.name)), Narrow(c.value))
        << Narrow(c.table) << " " << Narrow(c.name);
  }
}

}  // namespace
