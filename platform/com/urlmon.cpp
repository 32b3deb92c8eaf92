/*
 * Keeps one process-wide list of class factories under lower-cased namespace names. Callers add
 * and remove entries through the session that CoInternetGetSession hands out, and
 * com::FindNameSpace searches the same list. New entries go at the end and searches run from
 * there, so removing the latest one uncovers an older one of that name.
 */
#include "urlmon.h"

#include <string>
#include <vector>

namespace {

// Folds A to Z only; other letters must match exactly.
std::u16string Folded(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return out;
}

// The session lives as long as the process.
class Session final : public com::Unowned<IInternetSession> {
 public:
  HRESULT RegisterNameSpace(IClassFactory* pCF, REFCLSID, LPCWSTR pwzProtocol, ULONG, const LPCWSTR*,
                            DWORD) override {
    if (!pCF || !pwzProtocol || !*pwzProtocol) return E_INVALIDARG;
    // A repeated name is added, not replaced, so each registration needs its own removal.
    names_.push_back(Entry{Folded(pwzProtocol), ComPtr<IClassFactory>(pCF)});
    return S_OK;
  }
  HRESULT UnregisterNameSpace(IClassFactory* pCF, LPCWSTR pszProtocol) override {
    if (!pszProtocol) return E_INVALIDARG;
    std::u16string name = Folded(pszProtocol);
    for (auto it = names_.rbegin(); it != names_.rend(); ++it) {
      if (it->name == name && it->factory.Get() == pCF) {
        // A reverse iterator's base() lies one past its element, hence the step on first: for the
        // last of 3 entries, base() is the end and next(it).base() is index 2.
        names_.erase(std::next(it).base());
        return S_OK;
      }
    }
    return E_INVALIDARG;
  }

  ComPtr<IClassFactory> Find(std::u16string_view name) const {
    std::u16string folded = Folded(name);
    for (auto it = names_.rbegin(); it != names_.rend(); ++it)
      if (it->name == folded) return it->factory;
    // An unknown name gives a null pointer, not an error.
    return {};
  }

 private:
  struct Entry {
    std::u16string name;
    ComPtr<IClassFactory> factory;
  };
  std::vector<Entry> names_;
};

// Never destroyed: factories may be gone by the time static objects are.
Session& TheSession() {
  static Session* s = new Session;
  return *s;
}

}  // namespace

HRESULT CoInternetGetSession(DWORD dwSessionMode, IInternetSession** ppIInternetSession, DWORD dwReserved) {
  if (!ppIInternetSession) return E_INVALIDARG;
  *ppIInternetSession = nullptr;
  if (dwSessionMode != 0 || dwReserved != 0) return E_INVALIDARG;
  *ppIInternetSession = &TheSession();
  // The reference belongs to the caller, who releases it as with other COM out pointers.
  TheSession().AddRef();
  return S_OK;
}

namespace com {

ComPtr<IClassFactory> FindNameSpace(std::u16string_view name) { return TheSession().Find(name); }

}  // namespace com
