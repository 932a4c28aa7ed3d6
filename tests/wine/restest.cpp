// A second client of the module that we did not write: Wine's own res:
// protocol (its mshtml serves a resource of a module at
// res://<path of the module>/23/<resource name>, and its urlmon joins
// relative references). For every reference `skin refs` lists, the program
// joins the reference to its base folder with CoInternetCombineUrlEx (the
// IUri form: the plain CoInternetCombineUrl and UrlCombineW send ".." back
// past a backslash in the module's path), fetches the result through an
// asynchronous URL moniker, and checks that the address names the resource
// the tool names, that the bytes are the module's and that the type is the
// one the embedded browser is given.
//
//   restest.exe MODULE FILES REFS [MODULE FILES REFS]...
//
// FILES is a folder holding each resource's bytes at its name (the staged
// tree the module was built from: another module can be checked against
// it, and a changed byte shows).
// REFS has one line per reference: referrer, reference as written, the
// folder it resolves against, the resource it names and the tool's status,
// separated by tabs. A frame's start page (about:blank) is skipped and
// counted; any other status than "resolved" is a failure. Prints a line per
// failure and "N passed, M failed" for each module; exits 1 when any failed.
#include <urlmon.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "common.h"

namespace {

using namespace wine_test;

std::string hex(HRESULT hr) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08lX", static_cast<unsigned long>(hr));
  return buf;
}

bool endsWith(const std::string& s, const char* tail) {
  size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// One fetch through an asynchronous URL moniker: the bytes as they come
// (pulled from the stream on each notification), the type urlmon reports
// and the result of the binding. The notifications arrive as window
// messages of this thread, so the caller pumps messages until `done`.
class Fetch final : public IBindStatusCallback {
 public:
  std::vector<unsigned char> data;
  std::string mime;
  HRESULT result = E_PENDING;
  bool done = false;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IBindStatusCallback) {
      *out = static_cast<IBindStatusCallback*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Lives on the caller's stack, which outlives the binding.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }

  HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, IBinding*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetPriority(LONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnLowResource(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnProgress(ULONG, ULONG, ULONG status, LPCWSTR text) override {
    if ((status == BINDSTATUS_MIMETYPEAVAILABLE ||
         status == BINDSTATUS_VERIFIEDMIMETYPEAVAILABLE) &&
        text)
      mime = narrow(text);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT hr, LPCWSTR) override {
    result = hr;
    done = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD* flags, BINDINFO* info) override {
    *flags = BINDF_ASYNCHRONOUS | BINDF_ASYNCSTORAGE | BINDF_PULLDATA | BINDF_GETNEWESTVERSION |
             BINDF_NOWRITECACHE;
    DWORD size = info->cbSize;
    std::memset(info, 0, size);
    info->cbSize = size;
    info->dwBindVerb = BINDVERB_GET;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM* medium) override {
    if (!medium || medium->tymed != TYMED_ISTREAM || !medium->pstm) return S_OK;
    unsigned char buf[8192];
    for (;;) {
      ULONG got = 0;
      HRESULT hr = medium->pstm->Read(buf, sizeof buf, &got);
      data.insert(data.end(), buf, buf + got);
      if (hr != S_OK || got == 0) break;  // S_FALSE: the end; E_PENDING: more later
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }

 private:
  ULONG refs_ = 1;
};

// Fetches `url`; an empty string when all went well, else what went wrong.
std::string fetch(const std::wstring& url, Fetch& f) {
  IMoniker* moniker = nullptr;
  HRESULT hr = CreateURLMonikerEx(nullptr, url.c_str(), &moniker, URL_MK_UNIFORM);
  if (FAILED(hr)) return "CreateURLMonikerEx " + hex(hr);
  IBindCtx* ctx = nullptr;
  hr = CreateAsyncBindCtx(0, &f, nullptr, &ctx);
  if (FAILED(hr)) {
    moniker->Release();
    return "CreateAsyncBindCtx " + hex(hr);
  }
  IStream* stream = nullptr;
  hr = moniker->BindToStorage(ctx, nullptr, IID_IStream, reinterpret_cast<void**>(&stream));
  std::string problem;
  if (FAILED(hr)) {
    problem = "BindToStorage " + hex(hr);
  } else {
    // Until the binding stops, or 20 s without a message.
    while (!f.done) {
      MSG msg;
      if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      } else if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 20000, QS_ALLINPUT) == WAIT_TIMEOUT) {
        problem = "no answer within 20 s";
        break;
      }
    }
    if (problem.empty() && FAILED(f.result)) problem = "the binding stopped with " + hex(f.result);
  }
  if (stream) stream->Release();
  RevokeBindStatusCallback(ctx, &f);
  ctx->Release();
  moniker->Release();
  return problem;
}

// The type the embedded browser is given for a resource, by its extension.
const char* expectedType(const std::string& name) {
  const std::string lower = lowerAscii(name);
  if (endsWith(lower, ".htm") || endsWith(lower, ".html")) return "text/html";
  if (endsWith(lower, ".gif")) return "image/gif";
  if (endsWith(lower, ".css")) return "text/css";
  if (endsWith(lower, ".js")) return "text/plain";
  return nullptr;
}

struct Tally {
  int passed = 0, failed = 0, skipped = 0, shown = 0;
  // The first 20 failures are printed, the rest only counted.
  void fail(const std::string& line, const std::string& why) {
    ++failed;
    if (++shown <= 20) std::printf("FAIL: %s: %s\n", line.c_str(), why.c_str());
  }
};

// The whole check of one module against one list.
void checkModule(const std::wstring& module, const std::wstring& files,
                 const std::wstring& listPath, Tally& t) {
  std::vector<std::string> lines;
  if (!readLines(listPath, lines)) {
    t.fail(narrow(listPath), "the reference list cannot be read");
    return;
  }
  // res://<module>/23/: Wine's handler needs the type segment.
  const std::wstring root = L"res://" + module + L"/23/";
  // Where the resource name starts in a joined address: after the module's
  // file name and "/23/", whatever the address did to the folders before it.
  std::wstring file = module.substr(module.find_last_of(L"\\/") + 1);
  const std::string marker = lowerAscii(narrow(file)) + "/23/";

  int resolved = 0;
  for (const std::string& line : lines) {
    std::vector<std::string> f = splitTabs(line);
    if (f.size() != 5) {
      t.fail(line, "a reference line has five fields");
      continue;
    }
    const std::string &ref = f[1], &base = f[2], &target = f[3], &status = f[4];
    if (status == "frame-start") {
      ++t.skipped;
      continue;
    }
    if (status != "resolved") {
      t.fail(line, "skin refs does not resolve it (" + status + ")");
      continue;
    }
    ++resolved;

    IUri* baseUri = nullptr;
    std::wstring baseUrl = root + widen(base) + L"/";
    HRESULT hr = CreateUri(baseUrl.c_str(), 0, 0, &baseUri);
    if (FAILED(hr)) {
      t.fail(line, "CreateUri " + narrow(baseUrl) + " " + hex(hr));
      continue;
    }
    IUri* joined = nullptr;
    hr = CoInternetCombineUrlEx(baseUri, widen(ref).c_str(), 0, &joined, 0);
    baseUri->Release();
    if (FAILED(hr)) {
      t.fail(line, "CoInternetCombineUrlEx " + hex(hr));
      continue;
    }
    BSTR abs = nullptr;
    hr = joined->GetAbsoluteUri(&abs);
    joined->Release();
    if (FAILED(hr) || !abs) {
      t.fail(line, "GetAbsoluteUri " + hex(hr));
      continue;
    }
    const std::wstring url(abs, SysStringLen(abs));
    SysFreeString(abs);
    const std::string address = narrow(url);

    // The address names the resource the tool names.
    const std::string lower = lowerAscii(address);
    size_t at = lower.find(marker);
    std::string named = at == std::string::npos ? "" : address.substr(at + marker.size());
    if (size_t cut = named.find_first_of("?#"); cut != std::string::npos) named.resize(cut);
    if (lowerAscii(named) != lowerAscii(target)) {
      t.fail(line,
             address + " names " + (named.empty() ? "no resource" : named) + ", not " + target);
      continue;
    }

    Fetch got;
    std::string problem = fetch(url, got);
    if (!problem.empty()) {
      t.fail(line, address + ": " + problem);
      continue;
    }
    std::vector<unsigned char> want;
    std::wstring wantPath = files + L"\\" + widen(target);
    for (wchar_t& c : wantPath)
      if (c == L'/') c = L'\\';
    if (!readFile(wantPath, want)) {
      t.fail(line, "no file " + narrow(wantPath) + " to compare with");
      continue;
    }
    if (got.data != want) {
      t.fail(line, address + ": " + std::to_string(got.data.size()) +
                       " bytes that are not the module's " + std::to_string(want.size()));
      continue;
    }
    const char* type = expectedType(target);
    if (type && got.mime != type) {
      t.fail(line, address + ": type " + got.mime + ", not " + type);
      continue;
    }
    ++t.passed;
  }
  if (resolved == 0) t.fail(narrow(listPath), "the list names no resolved reference");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4 || (argc - 1) % 3 != 0) {
    std::fprintf(stderr, "usage: restest MODULE FILES REFS [MODULE FILES REFS]...\n");
    return 2;
  }
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(hr)) {
    std::printf("CoInitializeEx %s\n0 passed, 1 failed\n", hex(hr).c_str());
    return 1;
  }
  bool anyFailed = false;
  for (int i = 1; i + 2 < argc; i += 3) {
    Tally t;
    checkModule(argv[i], argv[i + 1], argv[i + 2], t);
    std::printf("%s: %d passed, %d failed (%d about:blank skipped)\n", narrow(argv[i]).c_str(),
                t.passed, t.failed, t.skipped);
    anyFailed = anyFailed || t.failed;
  }
  CoUninitialize();
  std::fflush(stdout);
  return anyFailed ? 1 : 0;
}
