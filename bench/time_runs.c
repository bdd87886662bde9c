/* Times whole runs of programs:
 *   time_runs RUNS INPUT OUTPUT PROGRAM [ARGS...] [-- PROGRAM [ARGS...]]...
 * Runs each PROGRAM RUNS times with standard input from INPUT and standard output and standard
 * error into OUTPUT (the error stream too, so that a random maze's log record costs what it
 * costs). The programs take turns, one run each per round, so that a machine that gets busier
 * or quieter during the measurement treats them alike. Prints one line per program: the medians
 * of wall, user and system time in microseconds and the largest resident set in KiB.
 * Programs are exec'd directly, with no shell, so that start-ups of a few milliseconds can be
 * told apart. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double micros(struct timeval t) { return t.tv_sec * 1e6 + t.tv_usec; }

static int ascending(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

static double median(double* values, int n) {
  qsort(values, n, sizeof *values, ascending);
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

/* One run; fills wall, user and sys in microseconds and rss in KiB. Exits on failure. */
static void runOnce(char** argv, const char* input, const char* output, double* wall,
                    double* user, double* sys, long* rss) {
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(input, O_RDONLY);
    const int out = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    execv(argv[0], argv);
    _exit(127);
  }
  int status;
  struct rusage usage;
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) exit(1);
  clock_gettime(CLOCK_MONOTONIC, &end);
  if (!WIFEXITED(status) || WEXITSTATUS(status) >= 126) {
    fprintf(stderr, "time_runs: %s did not run (status %d)\n", argv[0], status);
    exit(1);
  }
  *wall = (end.tv_sec - start.tv_sec) * 1e6 + (end.tv_nsec - start.tv_nsec) / 1e3;
  *user = micros(usage.ru_utime);
  *sys = micros(usage.ru_stime);
  *rss = usage.ru_maxrss;
}

struct Program {
  char** argv;
  double *wall, *user, *sys;
  long peak;
};

/* Splits argv at "--" into programs; returns how many. */
static int splitPrograms(char** argv, int argc, struct Program* programs, int runs) {
  int count = 0;
  for (int k = 0; k < argc; ++k) {
    if (k > 0 && strcmp(argv[k - 1], "--") != 0) continue;
    if (strcmp(argv[k], "--") == 0) continue;
    struct Program* p = &programs[count++];
    p->argv = &argv[k];
    p->wall = calloc(runs, sizeof(double));
    p->user = calloc(runs, sizeof(double));
    p->sys = calloc(runs, sizeof(double));
    p->peak = 0;
  }
  for (int k = 0; k < argc; ++k)
    if (strcmp(argv[k], "--") == 0) argv[k] = NULL;
  return count;
}

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: time_runs RUNS INPUT OUTPUT PROGRAM [ARGS...] [-- PROGRAM...]...\n");
    return 2;
  }
  const int runs = atoi(argv[1]);
  struct Program* programs = calloc(argc, sizeof *programs);
  const int count = splitPrograms(argv + 4, argc - 4, programs, runs);
  for (int round = 0; round < runs; ++round) {
    for (int k = 0; k < count; ++k) {
      struct Program* p = &programs[k];
      long rss;
      runOnce(p->argv, argv[2], argv[3], &p->wall[round], &p->user[round], &p->sys[round], &rss);
      if (rss > p->peak) p->peak = rss;
    }
  }
  for (int k = 0; k < count; ++k) {
    struct Program* p = &programs[k];
    printf("%.0f %.0f %.0f %ld\n", median(p->wall, runs), median(p->user, runs),
           median(p->sys, runs), p->peak);
  }
  return 0;
}
