/*
 * Upper-cases a host name in one pass, adding a dot where DosBaseSplit asks for one.
 */
#include "files/dos_form.h"

#include "files/ascii_case.h"

namespace kelpod3 {

void appendDosForm(std::string& form, std::string_view hostName) {
  DosBaseSplit split;
  for (const char c : hostName) {
    if (split.dotBefore(c)) form += '.';
    form += upperCase(c);
  }
}

std::string dosForm(std::string_view hostName) {
  std::string form;
  // The rule adds at most one dot.
  form.reserve(hostName.size() + 1);
  appendDosForm(form, hostName);
  return form;
}

}  // namespace kelpod3
