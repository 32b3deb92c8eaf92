/*
 * Implements length-prefixed texts, tagged values and one-dimensional arrays on the C++ heap. An
 * array keeps its elements as VARIANTs whatever its declared kind, so storing, fetching and
 * destroying them goes through VariantCopy and VariantClear, which decide what is duplicated,
 * counted or freed. A VARIANT must be initialised before it is cleared or copied into, because
 * both read its old tag.
 */
#include "oleauto.h"

#include <cstdlib>
#include <cstring>
#include <vector>

struct SAFEARRAY {
  VARTYPE vt;
  LONG lower;
  std::vector<VARIANT> items;  // every kind is kept as a variant of that kind
};

// The block holds a 4-byte byte count, the characters and a closing zero; the caller gets the
// address just past the count. For length 2 that is 4 + 3 * 2 = 10 bytes with 4 stored in the
// count. Zeros inside the text survive, as the length is never searched for.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  auto* block = static_cast<std::uint32_t*>(std::malloc(sizeof(std::uint32_t) + (length + 1) * sizeof(OLECHAR)));
  if (!block) return nullptr;
  block[0] = std::uint32_t(length * sizeof(OLECHAR));
  BSTR s = reinterpret_cast<BSTR>(block + 1);
  if (text) std::memcpy(s, text, length * sizeof(OLECHAR));
  else std::memset(s, 0, length * sizeof(OLECHAR));
  s[length] = 0;
  return s;
}

BSTR SysAllocString(const OLECHAR* text) {
  // Null stays null, while an empty text still gets a block of its own with length 0.
  if (!text) return nullptr;
  UINT n = 0;
  while (text[n]) ++n;
  return SysAllocStringLen(text, n);
}

void SysFreeString(BSTR text) {
  // Steps back over the count to the address malloc gave, so only texts from the two functions
  // above may come here.
  if (text) std::free(reinterpret_cast<std::uint32_t*>(text) - 1);
}

UINT SysStringLen(BSTR text) {
  return text ? reinterpret_cast<std::uint32_t*>(text)[-1] / sizeof(OLECHAR) : 0;
}

void VariantInit(VARIANTARG* v) {
  if (!v) return;
  v->vt = VT_EMPTY;
  v->parray = nullptr;
}

HRESULT VariantClear(VARIANTARG* v) {
  if (!v) return E_INVALIDARG;
  switch (v->vt) {
    case VT_BSTR: SysFreeString(v->bstrVal); break;
    case VT_UNKNOWN: if (v->punkVal) v->punkVal->Release(); break;
    // VT_ARRAY is a flag joined to the element kind, such as 0x2000 + 12 = 0x200C, so it is tested
    // as a bit and not as a case.
    default:
      // Arrays held by value go with the variant; by reference they stay the owner's.
      if ((v->vt & VT_ARRAY) && !(v->vt & VT_BYREF)) SafeArrayDestroy(v->parray);
      break;
  }
  // The emptied tag makes a second clear harmless.
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* src) {
  if (!dest || !src) return E_INVALIDARG;
  // Must come before the clear, which would free the very value to be copied.
  if (dest == src) return S_OK;
  VariantClear(dest);
  // The plain copy is enough for numbers and by-reference values; the cases below replace or count
  // what dest must own itself.
  VARIANT copy = *src;
  switch (src->vt) {
    case VT_BSTR:
      copy.bstrVal = src->bstrVal ? SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal)) : nullptr;
      if (src->bstrVal && !copy.bstrVal) return E_OUTOFMEMORY;
      break;
    case VT_UNKNOWN: if (copy.punkVal) copy.punkVal->AddRef(); break;
    default:
      if ((src->vt & VT_ARRAY) && !(src->vt & VT_BYREF)) return DISP_E_BADVARTYPE;  // not needed here
      break;
  }
  *dest = copy;
  return S_OK;
}

// Elements start as VT_EMPTY even in a typed array; SafeArrayGetElement gives those back as null
// or 0.
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements) {
  if (vt != VT_VARIANT && vt != VT_BSTR && vt != VT_UNKNOWN && vt != VT_I4) return nullptr;
  auto* a = new SAFEARRAY{vt, lowerBound, std::vector<VARIANT>(elements)};
  for (VARIANT& v : a->items) VariantInit(&v);
  return a;
}

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds) {
  if (dims != 1 || !bounds) return nullptr;
  return SafeArrayCreateVector(vt, bounds[0].lLbound, bounds[0].cElements);
}

namespace {

VARIANT* Slot(SAFEARRAY* a, LONG* indices) {
  if (!a || !indices) return nullptr;
  // With lower bound 5 and 3 elements, index 6 is slot 1, while 4 gives -1 and 8 gives 3, both
  // refused.
  LONG i = indices[0] - a->lower;
  if (i < 0 || std::size_t(i) >= a->items.size()) return nullptr;
  return &a->items[std::size_t(i)];
}

}  // namespace

HRESULT SafeArrayPutElement(SAFEARRAY* a, LONG* indices, void* value) {
  if (!a || !indices) return E_INVALIDARG;
  VARIANT* slot = Slot(a, indices);
  if (!slot) return DISP_E_BADINDEX;
  // Only borrows the caller's pointer: VariantCopy makes the array's own copy, so v must not be
  // cleared.
  VARIANT v;
  VariantInit(&v);
  // For texts and interfaces value is the pointer itself; for variants and numbers it is the
  // address of one.
  switch (a->vt) {
    case VT_VARIANT: return VariantCopy(slot, static_cast<VARIANT*>(value));
    case VT_BSTR: v.vt = VT_BSTR; v.bstrVal = static_cast<BSTR>(value); break;
    case VT_UNKNOWN: v.vt = VT_UNKNOWN; v.punkVal = static_cast<IUnknown*>(value); break;
    case VT_I4: v.vt = VT_I4; v.lVal = *static_cast<LONG*>(value); break;
    default: return DISP_E_BADVARTYPE;
  }
  return VariantCopy(slot, &v);
}

HRESULT SafeArrayGetElement(SAFEARRAY* a, LONG* indices, void* value) {
  if (!a || !indices || !value) return E_INVALIDARG;
  VARIANT* slot = Slot(a, indices);
  if (!slot) return DISP_E_BADINDEX;
  if (a->vt == VT_VARIANT) {
    auto* out = static_cast<VARIANT*>(value);
    // The caller's variant may be uninitialised, and VariantCopy would otherwise clear whatever
    // its tag happens to say.
    VariantInit(out);
    return VariantCopy(out, slot);
  }
  VARIANT copy;
  VariantInit(&copy);
  if (HRESULT hr = VariantCopy(&copy, slot); FAILED(hr)) return hr;
  // What copy owns passes to the caller here, so it is not cleared afterwards.
  switch (a->vt) {
    case VT_BSTR: *static_cast<BSTR*>(value) = copy.vt == VT_BSTR ? copy.bstrVal : nullptr; break;
    case VT_UNKNOWN: *static_cast<IUnknown**>(value) = copy.vt == VT_UNKNOWN ? copy.punkVal : nullptr; break;
    default: *static_cast<LONG*>(value) = copy.vt == VT_I4 ? copy.lVal : 0; break;
  }
  return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* a, VARTYPE* vt) {
  if (!a || !vt) return E_INVALIDARG;
  *vt = a->vt;
  return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* a, UINT dim, LONG* bound) {
  if (!a || !bound) return E_INVALIDARG;
  if (dim != 1) return DISP_E_BADINDEX;
  *bound = a->lower;
  return S_OK;
}

// The bound is inclusive: 3 elements from 0 give 2, and an empty array gives one less than its
// lower bound.
HRESULT SafeArrayGetUBound(SAFEARRAY* a, UINT dim, LONG* bound) {
  if (!a || !bound) return E_INVALIDARG;
  if (dim != 1) return DISP_E_BADINDEX;
  *bound = a->lower + LONG(a->items.size()) - 1;
  return S_OK;
}

HRESULT SafeArrayDestroy(SAFEARRAY* a) {
  if (!a) return S_OK;
  // VARIANT has no destructor, so the elements must be released before the vector goes; an array
  // inside an element is destroyed through VariantClear in turn.
  for (VARIANT& v : a->items) VariantClear(&v);
  delete a;
  return S_OK;
}
