#include "oleauto.h"

#include <gtest/gtest.h>

namespace {

// A stream's reference count tells whether the array took its own reference and gave it back.
TEST(SafeArray, KeepsCopiesOfTextsAndInterfaces) {
  SAFEARRAYBOUND bound{3, 0};
  SAFEARRAY* a = SafeArrayCreate(VT_VARIANT, 1, &bound);
  ASSERT_NE(a, nullptr);
  VARIANT text, stream;
  VariantInit(&text);
  VariantInit(&stream);
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocString(u"  ");
  ASSERT_EQ(SysStringLen(text.bstrVal), 2u);
  LPSTREAM s = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(GlobalAlloc(GPTR, 26), TRUE, &s), S_OK);
  stream.vt = VT_UNKNOWN;
  stream.punkVal = s;

  LONG i = 0;
  EXPECT_EQ(SafeArrayPutElement(a, &i, &text), S_OK);
  i = 2;
  EXPECT_EQ(SafeArrayPutElement(a, &i, &stream), S_OK);
  i = 3;
  EXPECT_EQ(SafeArrayPutElement(a, &i, &text), DISP_E_BADINDEX);
  VariantClear(&text);  // the array's copy stays

  VARIANT got;
  i = 0;
  ASSERT_EQ(SafeArrayGetElement(a, &i, &got), S_OK);
  ASSERT_EQ(got.vt, VT_BSTR);
  EXPECT_EQ(std::u16string(got.bstrVal), u"  ");
  VariantClear(&got);
  i = 1;
  ASSERT_EQ(SafeArrayGetElement(a, &i, &got), S_OK);
  EXPECT_EQ(got.vt, VT_EMPTY);

  EXPECT_EQ(s->AddRef(), 3u);  // the caller's, the array's, this one
  s->Release();
  EXPECT_EQ(SafeArrayDestroy(a), S_OK);
  EXPECT_EQ(s->Release(), 0u);
}

}  // namespace
