# Holds a record lock (the kind apt and dpkg take) on a file for a while.
#   perl hold-lock.pl FILE SECONDS    prints "locked" once it holds it
use strict;
use warnings;
use Fcntl;

my ($file, $seconds) = @ARGV;
open(my $fh, '+>>', $file) or die "open $file: $!";
# struct flock: l_type, l_whence, l_start, l_len, l_pid (whole file).
my $lock = pack('s s x![q] q q i x![q]', F_WRLCK, 0, 0, 0, 0);
fcntl($fh, F_SETLKW, $lock) or die "lock $file: $!";
$| = 1;
print "locked\n";
sleep $seconds;
