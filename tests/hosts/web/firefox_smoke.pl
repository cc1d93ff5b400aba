#!/usr/bin/perl
# SPDX-License-Identifier: GPL-2.0-or-later
# The page in Firefox ESR, driven through its own Marionette protocol (Debian's
# Firefox::Marionette, no separate driver): the menu equals, pixel for pixel, the page
# the headless host draws (sk_page_dump); a demonstration plays (its trails grow); Escape
# brings back the menu, again pixel-exact.
# Usage: firefox_smoke.pl WEB_BUILD_DIR SK_PAGE_DUMP [FIREFOX]
use strict;
use warnings;
use File::Temp qw(tempdir);
use FindBin;
use Firefox::Marionette();
use Firefox::Marionette::Keys qw(:all);
use MIME::Base64 qw(decode_base64);
use Time::HiRes qw(sleep time);

$| = 1;
my ($build, $dump_tool, $binary) = @ARGV;
die "usage: $0 WEB_BUILD_DIR SK_PAGE_DUMP [FIREFOX]\n" unless $build && $dump_tool;
$binary ||= '/usr/bin/firefox-esr';
my $serve = "$FindBin::Bin/../../../tools/web_serve.py";
my $tmp = tempdir('sk-firefox-XXXXXX', TMPDIR => 1, CLEANUP => 1);

# The EGA/VGA palette, as the page paints it.
my @palette = (0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff);

my ($passed, $failed) = (0, 0);
sub check {
  my ($ok, $what, $why) = @_;
  if ($ok) { ++$passed; print "ok   $what\n"; }
  else { ++$failed; print "FAIL $what: $why\n"; }
  return $ok;
}

# The server on 127.0.0.1, a free port; it ends with this script.
my $server_pid = open(my $server, '-|', 'python3', $serve, $build, '0') or die "web_serve.py: $!\n";
my $url = <$server>;
die "web_serve.py gave no address\n" unless defined $url;
chomp $url;
# Ended and reaped before the script ends (a pipe still open at the exit waits for it).
sub stop_server {
  return unless $server_pid;
  kill 'TERM', $server_pid;
  close $server;
  $server_pid = 0;
}

# The canvas as palette indices: [width, height, bytes] (255 for no palette colour).
my $read_canvas = <<"JS";
const palette = [@{[join ',', @palette]}];
const c = document.getElementById('sk-canvas');
const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
const index = new Map(palette.map((rgb, i) => [rgb, i]));
const out = new Uint8Array(c.width * c.height);
for (let i = 0, p = 0; i < out.length; ++i, p += 4) {
  const rgb = (d[p] << 16) | (d[p + 1] << 8) | d[p + 2];
  out[i] = index.has(rgb) ? index.get(rgb) : 255;
}
let s = '';
for (let i = 0; i < out.length; i += 0x8000) s += String.fromCharCode.apply(null, out.subarray(i, i + 0x8000));
return [c.width, c.height, btoa(s)];
JS

my $ff;
sub canvas {
  my $r = $ff->script($read_canvas);
  return { w => $r->[0], h => $r->[1], px => decode_base64($r->[2]) };
}
sub count {
  my ($c, $colour) = @_;
  my $n = 0;
  $n += () = $c->{px} =~ /\Q@{[chr $colour]}\E/g;
  return $n;
}
sub menu_shown {
  my $c = canvas();
  return $c->{h} == 480 && count($c, 13) > 100 && count($c, 9) > 100;
}
sub wait_for {
  my ($what, $seconds, $test) = @_;
  my $end = time + $seconds;
  while (time < $end) { return 1 if $test->(); sleep 0.05; }
  return 0;
}
sub press {
  my ($key) = @_;
  $ff->perform($ff->key_down($key), $ff->key_up($key));
  sleep 0.15;
}
# The headless host's page for these keys ([ms, name]...), at the end of them.
sub dumped {
  my @keys = @_;
  my $file = "$tmp/want.pgm";
  # Its own account of the run (stdout) is not this test's.
  open(my $saved, '>&', \*STDOUT) or die "stdout: $!\n";
  open(STDOUT, '>', '/dev/null') or die "/dev/null: $!\n";
  my $status = system($dump_tool, '--clock', '1714564800', (map { ('--key', "$_->[0]:$_->[1]") } @keys), '--end-shot', $file);
  open(STDOUT, '>&', $saved) or die "stdout: $!\n";
  $status == 0 or die "sk_page_dump failed\n";
  open(my $f, '<:raw', $file) or die "$file: $!\n";
  local $/;
  my $b = <$f>;
  $b =~ s/^P5\s+(\d+)\s+(\d+)\s+(\d+)\s//s or die "$file is no PGM\n";
  return { w => $1, h => $2, px => $b };
}
sub differs {
  my ($got, $want) = @_;
  return "size $got->{w}x$got->{h}, expected $want->{w}x$want->{h}" if $got->{w} != $want->{w} || $got->{h} != $want->{h};
  my $x = $got->{px} ^ $want->{px};
  my $n = () = $x =~ /[^\0]/g;
  return $n ? "$n pixels differ" : '';
}

eval {
  $ff = Firefox::Marionette->new(binary => $binary, visible => 0);
  $ff->go($url);
  # A busy machine can take a while to start the browser's WebAssembly; the menu is waited for.
  check(wait_for('the menu', 30, \&menu_shown), 'the menu shows', 'not within 30 s');
  sleep 0.2;
  my $why = differs(canvas(), dumped());
  check($why eq '', 'the menu is the headless host\'s, pixel for pixel', $why);

  # A demonstration: Enter three times and Space.
  press($_) for (ENTER(), ENTER(), ENTER(), SPACE());
  my $trail = sub { my $c = canvas(); return count($c, 2) + count($c, 3); };
  check(wait_for('the arena', 5, sub { count(canvas(), 15) > 1000 }), 'a demonstration starts', 'no arena');
  my $first = $trail->();
  sleep 1;
  my $later = $trail->();
  check($later > $first + 20, 'it plays: the trails grow', "$first then $later pixels");

  press(ESCAPE());
  check(wait_for('the menu', 5, \&menu_shown), 'Escape brings back the menu', 'not within 5 s');
  sleep 0.2;
  $why = differs(canvas(), dumped([2000, 'enter'], [2100, 'enter'], [2200, 'enter'], [2300, 'space'], [5010, 'esc']));
  check($why eq '', 'that menu is the headless host\'s, pixel for pixel', $why);
  1;
} or check(0, 'the run', $@);
eval { $ff->quit() if $ff; 1 } or print "Firefox did not quit cleanly: $@";
stop_server();
print "$passed passed, $failed failed\n";
exit($failed ? 1 : 0);
