// msgsweep: clears the stuck In-transit bit of the netmail messages in a directory.
#include "dosfile/dosfile.h"
#include "platform/host.h"
#include "sweep/sweep.h"

int main() {
  const auto dos = platform::MakeHostDos();
  dosfile::UsePlatform(*dos);
  sweep::Run(*dos);
  return 0;
}
