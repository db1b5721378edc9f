// msgsweep: clears the stuck In-transit bit of the netmail messages in a directory.
#include "dosfile/dosfile.h"
#include "platform/posix_dos.h"
#include "sweep/sweep.h"

int main() {
  platform::PosixDos dos;
  dosfile::UsePlatform(dos);
  sweep::Run(dos);
  return 0;
}
