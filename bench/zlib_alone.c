/* The least a program can do to load a level file: zlib_alone LEVEL
 * Reads the file, inflates its stream into one buffer of 3 n^2 bytes and passes once over the
 * three planes. The yardstick for loading. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <zlib.h>

int main(int argc, char** argv) {
  FILE* f = argc == 2 ? fopen(argv[1], "rb") : NULL;
  if (!f) return 2;
  fseek(f, 0, SEEK_END);
  const long fileSize = ftell(f);
  fseek(f, 0, SEEK_SET);
  unsigned char* file = malloc(fileSize);
  if (fread(file, 1, fileSize, f) != (size_t)fileSize) return 2;
  const uint64_t n = file[24] | file[25] << 8 | file[26] << 16 | (uint64_t)file[27] << 24;
  const uint64_t size = 3 * n * n;
  unsigned char* data = malloc(size);
  z_stream z = {0};
  inflateInit(&z);
  z.next_in = file + 32;
  z.avail_in = fileSize - 32;
  z.next_out = data;
  z.avail_out = size;
  inflate(&z, Z_FINISH);
  inflateEnd(&z);
  uint64_t walls = 0;
  for (uint64_t k = 0; k < size; ++k) walls += data[k] == '-' || data[k] == '|';
  printf("%llu\n", (unsigned long long)walls);
  return 0;
}
